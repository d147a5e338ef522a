/*
 * Gathers the fixed texts and numbers the library shares as constexpr pointers to string literals,
 * with the single characters and file modes paired with wide twins. It also holds a power-of-ten
 * table and the one CSV extension check. As const objects at namespace scope they have internal
 * linkage, so every including unit gets its own copies and no separate definition is needed.
 * Compare texts by content, since equal literals need not share an address. The server addresses
 * are macros that QelBuildConfig.h must define before this header compiles.
 */
#pragma once

// The library's one vocabulary of fixed texts and numbers. Take a text from
// here rather than writing it again. Narrow texts are ASCII (the narrow ©
// is the single byte 169); keys of JSON documents and wide paths are wide.

#include "QelBuildConfig.h"

namespace quelmarin {
namespace QelSharedConstants {

// True when the text from the last '.' to its end is exactly ".csv"
// (letter case counting); false without a '.'.
bool HasCsvExtension(const wchar_t* name);

// Carries its leading dot, unlike EXT_CSV below, so HasCsvExtension can compare it against the
// tail from the last dot in one call. The function is declared above this line, but its body in
// QelSharedConstants.cpp sees the whole header, so the order does not matter.
constexpr const wchar_t* CSV_EXTENSION = L".csv";

// Single characters and separators.
constexpr const char* STAR = "*";
// Each narrow text in this group has a wide twin with the _W suffix holding the same characters.
// An edit to one of a pair must be made to the other.
constexpr const wchar_t* STAR_W = L"*";
// A lone byte like this is not valid UTF-8, so it must not go where UTF-8 is expected, such as the
// debug records. The wide twin, once converted, gives the two-byte UTF-8 form.
constexpr const char* COPYRIGHT = "\xA9";
constexpr const wchar_t* COPYRIGHT_W = L"\u00A9";
constexpr const char* SPACE = " ";
constexpr const wchar_t* SPACE_W = L" ";
constexpr const char* COMMA = ",";
constexpr const wchar_t* COMMA_W = L",";
constexpr const char* DOT = ".";
constexpr const wchar_t* DOT_W = L".";
constexpr const char* AT_SIGN = "@";
constexpr const wchar_t* AT_SIGN_W = L"@";
constexpr const char* PLUS = "+";
constexpr const wchar_t* PLUS_W = L"+";
constexpr const char* MINUS = "-";
constexpr const wchar_t* MINUS_W = L"-";
constexpr const char* SLASH = "/";
constexpr const wchar_t* SLASH_W = L"/";
constexpr const char* BACKSLASH = "\\";
constexpr const wchar_t* BACKSLASH_W = L"\\";
constexpr const char* UNDERSCORE = "_";
constexpr const wchar_t* UNDERSCORE_W = L"_";
constexpr const char* TILDE = "~";
constexpr const wchar_t* TILDE_W = L"~";
constexpr const char* PIPE = "|";
constexpr const wchar_t* PIPE_W = L"|";
constexpr const char* TAB = "\t";
constexpr const wchar_t* TAB_W = L"\t";
constexpr const char* EXCLAMATION = "!";
constexpr const wchar_t* EXCLAMATION_W = L"!";
constexpr const char* DOUBLE_QUOTE = "\"";
constexpr const wchar_t* DOUBLE_QUOTE_W = L"\"";
constexpr const char* LINE_FEED = "\n";
constexpr const wchar_t* LINE_FEED_W = L"\n";
// Two characters, carriage return then line feed. A stream opened in a text mode on Windows
// already turns each line feed into that pair when writing. Written through such a stream, CRLF
// comes out as carriage return, carriage return, line feed, so it belongs with the binary modes
// such as MODE_WB.
constexpr const char* CRLF = "\r\n";
constexpr const wchar_t* CRLF_W = L"\r\n";
// Three characters, a space on each side of the dash.
constexpr const char* DASH_SEPARATOR = " - ";
constexpr const wchar_t* DASH_SEPARATOR_W = L" - ";

// Date patterns (strftime).
constexpr const char* DATE_ISO_SHORT = "%FT%TZ";
constexpr const char* DATE_US = "%m/%d/%Y";
// Free of colons and slashes, so it can go into a file name: 8 date digits, an underscore and 4
// digits of hour and minute make 13 characters.
constexpr const char* DATE_STAMP = "%Y%m%d_%H%M";
// %F and %T are the standard strftime shorthands for %Y-%m-%d and %H:%M:%S, so DATE_ISO_SHORT and
// this pattern give the same text for any time. The trailing Z is a literal letter and strftime
// converts no zone, so both patterns are only truthful for a time the caller already holds in UTC.
constexpr const char* DATE_TIME_STAMP = "%Y-%m-%dT%H:%M:%SZ";
constexpr const char* DATE_MINUTES = "%Y-%m-%d %H:%M";

// Rules: 31 equal characters.
constexpr const char* RULE_DASH = "-------------------------------";
// Each literal takes 32 bytes with its terminator. Keep all four the same length so that rules
// drawn under one another line up.
constexpr const char* RULE_UNDERSCORE = "_______________________________";
constexpr const char* RULE_EQUALS = "===============================";
constexpr const char* RULE_PIPE = "|||||||||||||||||||||||||||||||";

// Model kinds and format.
constexpr const char* MODEL_PART = "Part";
constexpr const char* MODEL_ASSEMBLY = "Assembly";
constexpr const char* MODEL_DRAWING = "Drawing";
constexpr const char* MODEL_FORMAT = "Format";

// File extensions, without the dot.
constexpr const char* EXT_LOG = "log";
// No dot here, so a file name is built as base + DOT + extension. CSV_EXTENSION already includes
// its dot, so adding DOT as well would give two dots.
constexpr const char* EXT_TXT = "txt";
constexpr const char* EXT_CSV = "csv";
constexpr const char* EXT_XML = "xml";
constexpr const char* EXT_ZIP = "zip";
constexpr const char* EXT_CFG = "cfg";
constexpr const char* EXT_DAT = "dat";
constexpr const char* EXT_PDF = "pdf";
constexpr const char* EXT_DLL = "dll";
constexpr const char* EXT_JSON = "json";
constexpr const char* EXT_HPP = "hpp";
constexpr const char* EXT_CPP = "cpp";
constexpr const char* EXT_CXX = "cxx";
// Some formats come in two spellings held as separate values, such as JPG/JPEG, STP/STEP and
// IGS/IGES. A check that should accept such a format must test both spellings.
constexpr const char* EXT_DOC = "doc";
constexpr const char* EXT_DOCX = "docx";
constexpr const char* EXT_XLS = "xls";
constexpr const char* EXT_XLSX = "xlsx";
constexpr const char* EXT_PPT = "ppt";
constexpr const char* EXT_PPTX = "pptx";
constexpr const char* EXT_JPG = "jpg";
constexpr const char* EXT_JPEG = "jpeg";
constexpr const char* EXT_GIF = "gif";
constexpr const char* EXT_BMP = "bmp";
constexpr const char* EXT_TIFF = "tiff";
constexpr const char* EXT_EPS = "eps";
constexpr const char* EXT_STP = "stp";
constexpr const char* EXT_STEP = "step";
constexpr const char* EXT_IGS = "igs";
constexpr const char* EXT_IGES = "iges";
constexpr const char* EXT_JT = "jt";
// Lower case only. A file name compared against these must be folded to lower case first, since a
// plain comparison counts letter case.
constexpr const char* EXT_PRO = "pro";
constexpr const char* EXT_PRT = "prt";
constexpr const char* EXT_ASM = "asm";
constexpr const char* EXT_DRW = "drw";
constexpr const char* EXT_DWG = "dwg";
constexpr const char* EXT_SEC = "sec";
constexpr const char* EXT_CEM = "cem";
constexpr const char* EXT_FRM = "frm";
constexpr const char* EXT_REP = "rep";
constexpr const char* EXT_MRK = "mrk";
constexpr const char* EXT_DGM = "dgm";
constexpr const char* EXT_TBL = "tbl";
constexpr const char* EXT_MAP = "map";
constexpr const char* EXT_NWF = "nwf";
constexpr const char* EXT_PTD = "ptd";
constexpr const char* EXT_PTS = "pts";
constexpr const char* EXT_TRF = "trf";
constexpr const char* EXT_CON = "con";
constexpr const char* EXT_SPL = "spl";
constexpr const char* EXT_INP = "inp";
constexpr const char* EXT_PPL = "ppl";
constexpr const char* EXT_STK = "stk";
constexpr const char* EXT_SHEETS = "sheets";
constexpr const char* EXT_PROPS = "props";
constexpr const char* EXT_EDA = "eda";
constexpr const char* EXT_DT = "dt";
constexpr const char* EXT_MM = "mm";
constexpr const char* EXT_PLMXML = "plmxml";

// Generated-by lines.
constexpr const char* GENERATED_REPORT = "Report auto-generated by Quelmarin Technologies, LLC.";
constexpr const char* GENERATED_FILE = "File auto-generated by Quelmarin Technologies, LLC.";
constexpr const char* GENERATED_CONTENT = "Content auto-generated by Quelmarin Technologies, LLC.";
// COMMENT and COMMENTS are separate texts, the singular and the plural.
constexpr const char* COMMENT = "COMMENT";
constexpr const char* COMMENTS = "COMMENTS";

// File open modes.
constexpr const char* MODE_R = "r";
// Mode texts for the C runtime's fopen and its wide counterpart _wfopen. w and w+ truncate or
// create the file, a and a+ write every output at the end, and r and r+ fail when the file is
// missing. Only the b forms skip newline translation, which matters on Windows for CRLF and for
// binary data.
constexpr const wchar_t* MODE_R_W = L"r";
constexpr const char* MODE_W = "w";
constexpr const wchar_t* MODE_W_W = L"w";
constexpr const char* MODE_A = "a";
constexpr const wchar_t* MODE_A_W = L"a";
constexpr const char* MODE_R_PLUS = "r+";
constexpr const wchar_t* MODE_R_PLUS_W = L"r+";
constexpr const char* MODE_W_PLUS = "w+";
constexpr const wchar_t* MODE_W_PLUS_W = L"w+";
constexpr const char* MODE_A_PLUS = "a+";
constexpr const wchar_t* MODE_A_PLUS_W = L"a+";
constexpr const char* MODE_RB = "rb";
constexpr const wchar_t* MODE_RB_W = L"rb";
constexpr const char* MODE_WB = "wb";
constexpr const wchar_t* MODE_WB_W = L"wb";

// Colour names.
constexpr const char* COLOR_NAME_NONE = "NONE";
// Upper case, and NONE is a name like the rest rather than an empty text. A colour name read in
// another case must be folded before it is compared.
constexpr const char* COLOR_NAME_BLACK = "BLACK";
constexpr const char* COLOR_NAME_WHITE = "WHITE";
constexpr const char* COLOR_NAME_BLUE = "BLUE";
constexpr const char* COLOR_NAME_BROWN = "BROWN";
constexpr const char* COLOR_NAME_GRAY = "GRAY";
constexpr const char* COLOR_NAME_GREEN = "GREEN";
constexpr const char* COLOR_NAME_ORANGE = "ORANGE";
constexpr const char* COLOR_NAME_RED = "RED";
constexpr const char* COLOR_NAME_MAGENTA = "MAGENTA";
constexpr const char* COLOR_NAME_CYAN = "CYAN";
constexpr const char* COLOR_NAME_YELLOW = "YELLOW";

// File-type names of the file dialogs.
constexpr const char* FILE_TYPE_JSON = "JSON File";
// Labels only, with no pattern. A dialog filter needs its pattern built separately: STAR + DOT +
// EXT_CSV gives "*.csv" to go with FILE_TYPE_CSV.
constexpr const char* FILE_TYPE_TEXT = "Text File";
constexpr const char* FILE_TYPE_DAT = "DAT File";
constexpr const char* FILE_TYPE_LOG = "Log File";
constexpr const char* FILE_TYPE_CSV = "Comma-Separated Value File";
constexpr const char* FILE_TYPE_XML = "XML File";
constexpr const char* FILE_TYPE_PRO_TABLE = "Pro/TABLE File";

// JSON keys of values and records.
constexpr const wchar_t* KEY_ID = L"id";
// Wide, lower case, with underscores. A JSON key and the table column for the same idea differ in
// width and case, so they are separate constants: KEY_QUANTITY is "quantity", while TABLE_QUANTITY
// is "QUANTITY".
constexpr const wchar_t* KEY_VALUE = L"value";
constexpr const wchar_t* KEY_VALUES = L"values";
constexpr const wchar_t* KEY_VALUE_TYPE = L"value_type";
constexpr const wchar_t* KEY_DEFAULT_VALUE = L"default_value";
constexpr const wchar_t* KEY_LIST_VALUES = L"list_values";
constexpr const wchar_t* KEY_NAME = L"name";
constexpr const wchar_t* KEY_OWNER = L"owner";
constexpr const wchar_t* KEY_ACTION = L"action";
constexpr const wchar_t* KEY_OWNER_ID = L"owner_id";
constexpr const wchar_t* KEY_TITLE = L"title";
constexpr const wchar_t* KEY_NOTES = L"notes";
constexpr const wchar_t* KEY_READ = L"read";
constexpr const wchar_t* KEY_COLOR = L"color";
constexpr const wchar_t* KEY_DOMAIN = L"domain";
constexpr const wchar_t* KEY_USER_COUNT = L"user_count";
constexpr const wchar_t* KEY_VERSION = L"version";
constexpr const wchar_t* KEY_APPLICATION = L"application";
constexpr const wchar_t* KEY_PRODUCT = L"product";
constexpr const wchar_t* KEY_BUILDS = L"builds";
constexpr const wchar_t* KEY_DATECODE = L"datecode";
constexpr const wchar_t* KEY_CREATED_AT = L"created_at";
constexpr const wchar_t* KEY_UPDATED_AT = L"updated_at";
constexpr const wchar_t* KEY_PERFORMED_AT = L"performed_at";
constexpr const wchar_t* KEY_DESCRIPTION = L"description";
constexpr const wchar_t* KEY_FILENAME = L"filename";
constexpr const wchar_t* KEY_MESSAGE = L"message";
constexpr const wchar_t* KEY_CAD_MODEL_NAME = L"cad_model_name";
constexpr const wchar_t* KEY_CODE = L"code";
constexpr const wchar_t* KEY_DENSITY = L"density";
constexpr const wchar_t* KEY_ANGLE = L"angle";
constexpr const wchar_t* KEY_RADIUS = L"radius";
constexpr const wchar_t* KEY_RATIO = L"ratio";
constexpr const wchar_t* KEY_DIAMETER = L"diameter";
constexpr const wchar_t* KEY_THICKNESS = L"thickness";
constexpr const wchar_t* KEY_WEIGHT = L"weight";
constexpr const wchar_t* KEY_WEIGHT_UNIT = L"weight_unit";
constexpr const wchar_t* KEY_PORT_NUMBER = L"port_number";
constexpr const wchar_t* KEY_MATL_THICKNESS = L"matl_thickness";
constexpr const wchar_t* KEY_MATL_THICKNESS_UNIT = L"matl_thickness_unit";
constexpr const wchar_t* KEY_MATL_THICKNESS_UNIT_ID = L"matl_thickness_unit_id";
constexpr const wchar_t* KEY_QUANTITY = L"quantity";
constexpr const wchar_t* KEY_NEW = L"new";
constexpr const wchar_t* KEY_DESTROYED = L"destroyed";
// The leading underscore is part of the key, so it differs both from KEY_DESTROYED and from a
// plain "destroy".
constexpr const wchar_t* KEY_DESTROY = L"_destroy";
constexpr const wchar_t* KEY_DIFF_RESULTS = L"diff_results";
constexpr const wchar_t* KEY_CREATED = L"created";
constexpr const wchar_t* KEY_UPDATED = L"updated";

// JSON keys of error answers.
constexpr const wchar_t* KEY_ERROR = L"error";
// KEY_ERROR and KEY_ERRORS are distinct keys, singular and plural. PENDING_MIGRATION_ERROR is a
// value, not a key: a full exception name, both colons included, matched as written.
constexpr const wchar_t* KEY_ERRORS = L"errors";
constexpr const wchar_t* KEY_EXCEPTION = L"exception";
constexpr const wchar_t* KEY_DETAILS = L"details";
constexpr const wchar_t* KEY_DETAILED = L"detailed";
constexpr const wchar_t* KEY_STATUS = L"status";
constexpr const wchar_t* PENDING_MIGRATION_ERROR = L"ActiveRecord::PendingMigrationError";

// HTTP.
constexpr const char* HTTP_GET = "GET";
// The header texts end in a colon and a space, so the value is appended directly.
// HEADER_CONTENT_TYPE + CONTENT_TYPE_JSON gives "Content-Type: application/json", and a token goes
// right after AUTHORIZATION_JWT or AUTHORIZATION_APIKEY. HEADER_CLIENT_APP is already a whole
// header line, while USER_AGENT is only a value with no header name.
constexpr const char* HTTP_POST = "POST";
constexpr const char* HTTP_PATCH = "PATCH";
constexpr const char* HTTP_DELETE = "DELETE";
constexpr const char* HEADER_CONTENT_TYPE = "Content-Type: ";
constexpr const char* CONTENT_TYPE_TEXT = "text/plain";
constexpr const char* CONTENT_TYPE_JSON = "application/json";
constexpr const char* CONTENT_TYPE_XML = "application/xml";
constexpr const char* CONTENT_TYPE_FORM = "application/x-www-form-urlencoded";
constexpr const char* AUTHORIZATION_JWT = "Authorization: JWT ";
constexpr const char* AUTHORIZATION_APIKEY = "Authorization: Apikey ";
constexpr const char* USER_AGENT = "libcurl-agent/1.0";
constexpr const char* HEADER_CLIENT_APP = "X-Quelmarin-Client: app";
// Parameter names only, without an '=' sign or a value.
constexpr const char* UTM_SOURCE = "utm_source";
constexpr const char* UTM_MEDIUM = "utm_medium";

// Server environments. The outside addresses are build-time settings.
constexpr const char* SERVER_FILE = "quelmarin-server.txt";
// SERVER_FILE and PROXY_FILE are bare file names with no folder. The local addresses end with '/',
// so a path joined to them must not start with one. Each macro used below must expand to something
// a const char* can be initialised from in a constant expression, such as a string literal.
constexpr const char* PROXY_FILE = "quelmarin-proxy-info.txt";
constexpr const char* LOCAL_API_URL = "http://127.0.0.1:3000/api/v1/";
constexpr const char* LOCAL_APP_URL = "http://127.0.0.1:3001/";
constexpr const char* STAGING_API_URL = QEL_STAGING_API_URL;
constexpr const char* STAGING_APP_URL = QEL_STAGING_APP_URL;
constexpr const char* STAGING_SUPPORT_URL = QEL_STAGING_SUPPORT_URL;
constexpr const char* PRODUCTION_API_URL = QEL_PRODUCTION_API_URL;
constexpr const char* PRODUCTION_APP_URL = QEL_PRODUCTION_APP_URL;
constexpr const char* PRODUCTION_SUPPORT_URL = QEL_PRODUCTION_SUPPORT_URL;
constexpr const char* UPDATE_STORAGE_URL = QEL_UPDATE_STORAGE_URL;
// Shares its name with QelErrorCode::UNSUPPORTED_PROTOCOL (code 11) but is a text in another
// scope. An unqualified use inside this namespace means this text, not the code.
constexpr const char* UNSUPPORTED_PROTOCOL = "Unsupported Protocol";

// User file and user keys.
constexpr const char* USER_FILE = "user.json";
// USER_FILE is a narrow file name, while the keys read from that file are wide like the other JSON
// keys.
constexpr const wchar_t* KEY_EMAIL = L"email";
constexpr const wchar_t* KEY_AUTHENTICATION_TOKEN = L"authentication_token";
constexpr const wchar_t* KEY_ROLE = L"role";
constexpr const wchar_t* KEY_FIRST_NAME = L"first_name";
constexpr const wchar_t* KEY_LAST_NAME = L"last_name";
constexpr const wchar_t* KEY_PHONE_NUMBER = L"phone_number";
constexpr const wchar_t* KEY_CLIENT = L"client";
constexpr const wchar_t* KEY_ACTIVE_FLAG = L"active_flag";
constexpr const wchar_t* KEY_PASSWORD_RESET_REQUIRED = L"password_reset_required";
constexpr const wchar_t* KEY_EMAIL_VERIFIED = L"email_verified";
constexpr const wchar_t* KEY_INTERCOM_ID = L"intercom_id";
constexpr const wchar_t* KEY_INTERCOM_HMAC = L"intercom_hmac";
constexpr const wchar_t* KEY_ME = L"me";
constexpr const wchar_t* KEY_CURRENT_ORGANIZATION = L"current_organization";

// Environment variables and folders.
constexpr const char* ENV_USERNAME = "USERNAME";
// Environment variable names on Windows ignore letter case, so the mixed case here does not change
// the lookup. FOLDER_CACHE and FOLDER_CONFIG are bare folder names with no separator.
constexpr const char* ENV_LOCAL_APP_DATA = "LocalAppData";
constexpr const char* ENV_APP_DATA = "AppData";
constexpr const char* ENV_HOME = "HOME";
constexpr const char* ENV_USER_PROFILE = "UserProfile";
constexpr const char* FOLDER_CACHE = "cache";
constexpr const char* FOLDER_CONFIG = "config";

// Local files.
constexpr const char* TRACEBACK_FILE = "traceback.log";
// DEBUG_FILE_NAME and TRACE_NAME carry no extension, unlike TRACEBACK_FILE and SETTINGS_FILE.
// CSV_SEPARATOR_LINE holds no line end, so one must follow it. The backslashes in XML_DECLARATION
// only escape its quotes, so the text holds plain double quotes.
constexpr const char* DEBUG_FILE_NAME = "quelmarin-debug";
constexpr const char* CSV_SEPARATOR_LINE = "sep=,";
constexpr const char* SETTINGS_FILE = "settings.json";
constexpr const char* XML_DECLARATION = "<?xml version=\"1.0\"?>";
constexpr const char* TRACE_NAME = "quelmarin_trace";

// GrabCAD desktop client.
constexpr const char* GRABCAD = "GrabCAD";
// Names from a desktop client's settings, compared exactly as written; they are mixed case, unlike
// the snake_case server keys. The value and name keys of this group hold the same texts as
// KEY_VALUE and KEY_NAME but are separate constants, so changing one set leaves the other alone.
constexpr const wchar_t* GRABCAD_KEY_CONFIGURATION = L"configuration";
constexpr const wchar_t* GRABCAD_KEY_USER_SETTINGS = L"userSettings";
constexpr const wchar_t* GRABCAD_KEY_CLIENT_SETTINGS = L"GrabCADDesktopClient.Properties.Settings";
constexpr const wchar_t* GRABCAD_KEY_SETTING = L"setting";
constexpr const wchar_t* GRABCAD_KEY_SERIALIZE_AS = L"serializeAs";
constexpr const wchar_t* GRABCAD_KEY_LOCAL_EXPLORER_SELECTED_DIRECTORY = L"LocalExplorerSelectedDirectory";
constexpr const wchar_t* GRABCAD_KEY_LAST_EMAIL = L"LastEmail";
constexpr const wchar_t* GRABCAD_KEY_LAST_ACCESS_TOKEN = L"LastAccessToken";
constexpr const wchar_t* GRABCAD_KEY_LAST_ACCESS_TOKEN_SECRET = L"LastAccessTokenSecret";
constexpr const wchar_t* GRABCAD_KEY_LAST_UPDATE_CHECK_TIMESTAMP = L"LastUpdateCheckTimestamp";
constexpr const wchar_t* GRABCAD_KEY_AUTO_DOWNLOAD = L"AutoDownload";
constexpr const wchar_t* GRABCAD_KEY_VALUE = L"value";
constexpr const wchar_t* GRABCAD_KEY_NAME = L"name";

// Model units.
constexpr const wchar_t* KEY_UNIT_TYPE = L"unit_type";
constexpr const wchar_t* KEY_ABBREVIATION = L"abbreviation";
constexpr const wchar_t* KEY_UNIT_LENGTH = L"unit_length";
constexpr const wchar_t* KEY_UNIT_LENGTH_ID = L"unit_length_id";
constexpr const wchar_t* KEY_UNIT_WEIGHT = L"unit_weight";
constexpr const wchar_t* KEY_UNIT_WEIGHT_ID = L"unit_weight_id";
// The reciprocals are computed at compile time from the exact factors. INCHES_PER_MILLIMETRE is
// the nearest double to 1/25.4 (about 0.0393701), and MILES_PER_FOOT the nearest to 1/5280 (about
// 0.000189394). They are not exact, so a value multiplied by one factor and then by its reciprocal
// may differ in the last bit.
constexpr double MILLIMETRES_PER_INCH = 25.4;
constexpr double INCHES_PER_FOOT = 12.0;
constexpr double FEET_PER_MILE = 5280.0;
constexpr double INCHES_PER_MILLIMETRE = 1.0 / MILLIMETRES_PER_INCH;
constexpr double FEET_PER_INCH = 1.0 / INCHES_PER_FOOT;
constexpr double MILES_PER_FOOT = 1.0 / FEET_PER_MILE;
constexpr const char* PARAM_PRO_UNIT_SYS = "PRO_UNIT_SYS";

// Materials.
constexpr const char* MATL_CODE = "MATL_CODE";
// Upper-case names belong to tables and model parameters, and KEY_ ones to JSON. The three
// MATERIAL_ kinds hold the same texts as TABLE_PIPE_LOWER, TABLE_FITTING_LOWER and
// TABLE_INSULATION_LOWER further down, but they are separate constants.
constexpr const char* MATL_DESC = "MATL_DESC";
constexpr const char* MATL_DENSITY = "MATL_DENSITY";
constexpr const char* MATL_FILE = "MATL_FILE";
constexpr const char* MCAT_FILE = "MCAT_FILE";
constexpr const char* MATL_THK = "MATL_THK";
constexpr const char* MATERIAL_PIPE = "pipe";
constexpr const char* MATERIAL_FITTING = "fitting";
constexpr const char* MATERIAL_INSULATION = "insulation";
constexpr const wchar_t* KEY_MATERIAL_TYPE = L"material_type";

// Length limits.
constexpr const char* MIN_LEN = "MIN_LEN";
// The length names abbreviate where their JSON keys spell the word out: MAX_OVERALL_LEN pairs with
// max_overall_length, so lower-casing a name does not give its key. The bend counts are the
// exception, since MAX_BENDS and max_bends differ only in case and width.
constexpr const char* MAX_LEN = "MAX_LEN";
constexpr const char* MAX_OVERALL_LEN = "MAX_OVERALL_LEN";
constexpr const char* MAX_BENDS = "MAX_BENDS";
constexpr const char* MIN_BENDS = "MIN_BENDS";
constexpr const wchar_t* KEY_MIN_LENGTH = L"min_length";
constexpr const wchar_t* KEY_MAX_LENGTH = L"max_length";
constexpr const wchar_t* KEY_MAX_OVERALL_LENGTH = L"max_overall_length";
constexpr const wchar_t* KEY_MAX_BENDS = L"max_bends";
constexpr const wchar_t* KEY_MIN_BENDS = L"min_bends";

// End-type compatibility.
constexpr const wchar_t* KEY_FIRST_END_TYPE = L"first_end_type";
// Each of the four keys has a twin ending in _id, and first and second keep the same order in both
// sets.
constexpr const wchar_t* KEY_FIRST_SCHEDULE = L"first_schedule";
constexpr const wchar_t* KEY_SECOND_END_TYPE = L"second_end_type";
constexpr const wchar_t* KEY_SECOND_SCHEDULE = L"second_schedule";
constexpr const wchar_t* KEY_FIRST_END_TYPE_ID = L"first_end_type_id";
constexpr const wchar_t* KEY_FIRST_SCHEDULE_ID = L"first_schedule_id";
constexpr const wchar_t* KEY_SECOND_END_TYPE_ID = L"second_end_type_id";
constexpr const wchar_t* KEY_SECOND_SCHEDULE_ID = L"second_schedule_id";

// Fitting categories and codes.
constexpr const char* ICON_NUMBER = "ICON_NUMBER";
constexpr const char* ICON_BITMAP = "ICON_BITMAP";
constexpr const char* FITTING_CATEGORY = "FITTING_CATEGORY";
constexpr const char* VALVE_NUMBER = "VALVE_NUMBER";
constexpr const wchar_t* KEY_CATEGORY_NAME = L"category_name";
constexpr const wchar_t* KEY_SYMBOL_FILE = L"symbol_file";
constexpr const wchar_t* KEY_CHANGES_SIZE = L"changes_size";
constexpr const wchar_t* KEY_BREAKS_PIPELINE = L"breaks_pipeline";
constexpr const wchar_t* KEY_END_COUNT = L"end_count";

// Creo model parameters.
constexpr const char* PARAM_NAME = "NAME";
// Upper-case names of model parameters. PARAM_COLOR and KEY_COLOR hold the same word in different
// case and width. KEY_THICKNESS_UNIT and its _id twin are JSON keys, even though they sit in this
// group.
constexpr const char* PARAM_TYPE = "TYPE";
constexpr const char* PARAM_DESCRIPTION = "DESCRIPTION";
constexpr const char* PARAM_COMPONENT_TYPE = "COMPONENT_TYPE";
constexpr const char* PARAM_CREATED_BY_QUELMARIN = "CREATED_BY_QUELMARIN";
constexpr const char* PARAM_LOCKED_BY_QUELMARIN = "LOCKED_BY_QUELMARIN";
constexpr const char* PARAM_QUELMARIN_CREATED_AT = "QUELMARIN_CREATED_AT";
constexpr const char* PARAM_QUELMARIN_CREATED_BY = "QUELMARIN_CREATED_BY";
constexpr const char* PARAM_QUELMARIN_UPDATED_AT = "QUELMARIN_UPDATED_AT";
constexpr const char* PARAM_QUELMARIN_UPDATED_BY = "QUELMARIN_UPDATED_BY";
constexpr const char* PARAM_COLOR = "COLOR";
constexpr const wchar_t* KEY_THICKNESS_UNIT = L"thickness_unit";
constexpr const wchar_t* KEY_THICKNESS_UNIT_ID = L"thickness_unit_id";

// Pro/TABLE files.
constexpr const char* PRO_TABLE_HEADER = "!# Pro/TABLE";

// Bend, bend machine, spring-back and miter tables.
constexpr const char* TABLE_BEND = "BEND";
// One table appears in up to three forms: its upper-case name (TABLE_BEND), a lower-case one
// (TABLE_BEND_LOWER), and the JSON key of its rows ending in _instances_attributes. Column names
// end in LEN where the keys spell out length. Spring-back is spelled three ways:
// TABLE_SPRING_BACK_LEN, KEY_SPRING_BACK_LENGTH, and KEY_BEND_SPRINGBACK_INSTANCES_ATTRIBUTES with
// no underscore inside springback. Copy each one as written.
constexpr const char* TABLE_BEND_FILE = "BEND_FILE";
constexpr const char* TABLE_RADIUS = "RADIUS";
constexpr const char* TABLE_RATIO = "RATIO";
constexpr const char* TABLE_MIN_RADIUS = "MIN_RADIUS";
constexpr const char* TABLE_MAX_RADIUS = "MAX_RADIUS";
constexpr const char* TABLE_MIN_ANGLE = "MIN_ANGLE";
constexpr const char* TABLE_MAX_ANGLE = "MAX_ANGLE";
constexpr const char* TABLE_BEND_MACHINE_FILE = "BEND_MACHINE_FILE";
constexpr const char* TABLE_BEND_MACHINE = "BEND_MACHINE";
constexpr const char* TABLE_START_CLAMP_LEN = "START_CLAMP_LEN";
constexpr const char* TABLE_MID_CLAMP_LEN = "MID_CLAMP_LEN";
constexpr const char* TABLE_END_CLAMP_LEN = "END_CLAMP_LEN";
constexpr const char* TABLE_BEND_SPRING_BACK_ELONGATION_FILE = "BEND_SPRING_BACK_ELONGATION_FILE";
constexpr const char* TABLE_SPRING_BACK_LEN = "SPRING_BACK_LEN";
constexpr const char* TABLE_ELONGATION_LEN = "ELONGATION_LEN";
constexpr const char* TABLE_MITER = "MITER";
constexpr const char* TABLE_MITER_FILE = "MITER_FILE";
constexpr const char* TABLE_CUT_NUMBER = "CUT_NUMBER";
constexpr const char* TABLE_BEND_LOWER = "bend";
constexpr const char* TABLE_BEND_MACHINE_LOWER = "bend_machine";
constexpr const char* TABLE_MITER_LOWER = "miter";
constexpr const wchar_t* KEY_BEND_INSTANCES_ATTRIBUTES = L"bend_instances_attributes";
constexpr const wchar_t* KEY_MIN_ANGLE = L"min_angle";
constexpr const wchar_t* KEY_MAX_ANGLE = L"max_angle";
constexpr const wchar_t* KEY_MIN_RADIUS = L"min_radius";
constexpr const wchar_t* KEY_MAX_RADIUS = L"max_radius";
constexpr const wchar_t* KEY_START_CLAMP_LENGTH = L"start_clamp_length";
constexpr const wchar_t* KEY_BEND_MACHINE_INSTANCES_ATTRIBUTES = L"bend_machine_instances_attributes";
constexpr const wchar_t* KEY_MID_CLAMP_LENGTH = L"mid_clamp_length";
constexpr const wchar_t* KEY_END_CLAMP_LENGTH = L"end_clamp_length";
constexpr const wchar_t* KEY_BEND_SPRINGBACK_INSTANCES_ATTRIBUTES = L"bend_springback_instances_attributes";
constexpr const wchar_t* KEY_SPRING_BACK_LENGTH = L"spring_back_length";
constexpr const wchar_t* KEY_ELONGATION_LENGTH = L"elongation_length";
constexpr const wchar_t* KEY_MITER_INSTANCES_ATTRIBUTES = L"miter_instances_attributes";
constexpr const wchar_t* KEY_CUT_NUMBER = L"cut_number";

// Pipe tables.
constexpr const char* TABLE_PIPE = "PIPE";
// PIPEOD and PIPE_OD are different texts kept as separate constants, and so are PIPETHK and
// PIPE_THK. Only PIPE, PIPEOD and PIPETHK have lower-case forms.
constexpr const char* TABLE_FLEX_PIPE = "FLEX_PIPE";
constexpr const char* TABLE_PIPEOD = "PIPEOD";
constexpr const char* TABLE_PIPETHK = "PIPETHK";
constexpr const char* TABLE_SCH_RATE = "SCH_RATE";
constexpr const char* TABLE_SIZE = "SIZE";
constexpr const char* TABLE_SIZE_CODE = "SIZE_CODE";
constexpr const char* TABLE_PIPE_OD = "PIPE_OD";
constexpr const char* TABLE_PIPE_THK = "PIPE_THK";
constexpr const char* TABLE_END_TYPE = "END_TYPE";
constexpr const char* TABLE_PIPE_HEIGHT = "PIPE_HEIGHT";
constexpr const char* TABLE_PIPE_WIDTH = "PIPE_WIDTH";
constexpr const char* TABLE_ANGLE = "ANGLE";
constexpr const char* TABLE_PIPE_LOWER = "pipe";
constexpr const char* TABLE_PIPEOD_LOWER = "pipeod";
constexpr const char* TABLE_PIPETHK_LOWER = "pipethk";
constexpr const wchar_t* KEY_PIPE_INSTANCES_ATTRIBUTES = L"pipe_instances_attributes";
constexpr const wchar_t* KEY_PIPE_HEIGHT = L"pipe_height";
constexpr const wchar_t* KEY_PIPE_WIDTH = L"pipe_width";
constexpr const wchar_t* KEY_RECTANGULAR_ANGLE = L"rectangular_angle";
constexpr const wchar_t* KEY_CROSS_SECTION_SHAPE = L"cross_section_shape";
constexpr const wchar_t* KEY_LINE_TYPE = L"line_type";

// Bolt-nut tables.
constexpr const wchar_t* KEY_BOLT_NUT_INSTANCES_ATTRIBUTES = L"bolt_nut_instances_attributes";
// The JSON keys and the upper-case names write bolt_nut with an underscore, while
// TABLE_BOLTNUT_LOWER writes boltnut without one.
constexpr const wchar_t* KEY_BOLT_NUT_CODE = L"bolt_nut_code";
constexpr const wchar_t* KEY_BOLT_NUT_CODES = L"bolt_nut_codes";
constexpr const wchar_t* KEY_MCCS_CODE = L"mccs_code";
constexpr const wchar_t* KEY_BULK_ITEM_NAME = L"bulk_item_name";
constexpr const wchar_t* KEY_BOLT_TYPE = L"bolt_type";
constexpr const char* TABLE_BOLT_NUT_CODE = "BOLT_NUT_CODE";
constexpr const char* TABLE_MCCS_CODE = "MCCS_CODE";
constexpr const char* TABLE_BULK_ITEM_NAME = "BULK_ITEM_NAME";
constexpr const char* TABLE_BOLT_TYPE = "BOLT_TYPE";
constexpr const char* TABLE_QUANTITY = "QUANTITY";
constexpr const char* TABLE_BOLTNUT_LOWER = "boltnut";
constexpr const char* PIPING_BOLT_NUT_SELECT = "piping_bolt_nut_select";

// Data tables, ports and signals.
constexpr const wchar_t* KEY_SYS_PARAMETER = L"SYS_PARAMETER";
// KEY_SYS_PARAMETER is the only upper-case text among the KEY_ constants. The $$ markers in
// TABLE_INDEX, TABLE_DATASETTYPE and TABLE_DATATABLE_COLUMN_LIST are part of the texts. Inside
// them, the index and dataset-type names are lower case, while the column-list name is upper case.
constexpr const char* TYPE_LOWER = "type";
constexpr const char* DATATABLE_LOWER = "datatable";
constexpr const char* TABLE_DATASET = "DATASET";
constexpr const char* TABLE_INDEX = "$$index$$";
constexpr const char* TABLE_DATASETTYPE = "$$datasettype$$";
constexpr const char* TABLE_DATATABLE_COLUMN_LIST = "$$DATATABLE_COLUMN_LIST$$";
constexpr const char* TABLE_DATATABLE = "DATATABLE";
constexpr const char* TABLE_PARAMETER = "PARAMETER";
constexpr const char* TABLE_ENTRY_PORT = "ENTRY_PORT";
constexpr const char* TABLE_ENTRY_PORTS = "ENTRY_PORTS";
constexpr const char* TABLE_PORT0 = "PORT0";
constexpr const char* TABLE_PORT1 = "PORT1";
constexpr const char* TABLE_PORT2 = "PORT2";
constexpr const char* TABLE_SIGNAL = "SIGNAL";
constexpr const char* TABLE_PIN_NAME = "PIN_NAME";
constexpr const char* TABLE_GROUPING = "GROUPING";
constexpr const char* TABLE_INTERNAL_LEN = "INTERNAL_LEN";
constexpr const char* TABLE_NUM_OF_PINS = "NUM_OF_PINS";

// Fitting and insulation tables.
constexpr const char* TABLE_FITTING = "FITTING";
// KEY_FITTING_END_PORTS_ATTRIBUTES and KEY_FITTING_END_PORTS are different keys; only the first
// has the _attributes suffix. TABLE_STOCKNO and KEY_STOCKNO hold the same word in different case
// and width.
constexpr const char* TABLE_WEIGHT = "WEIGHT";
constexpr const char* TABLE_NSIZE = "NSIZE";
constexpr const char* TABLE_BSIZE = "BSIZE";
constexpr const char* TABLE_NEND_TYPE = "NEND_TYPE";
constexpr const char* TABLE_FITT_MODEL_NAME = "FITT_MODEL_NAME";
constexpr const char* TABLE_INSULATION = "INSULATION";
constexpr const char* TABLE_STOCKNO = "STOCKNO";
constexpr const char* TABLE_CATEGORY = "CATEGORY";
constexpr const char* TABLE_FITTING_LOWER = "fitting";
constexpr const char* TABLE_INSULATION_LOWER = "insulation";
constexpr const wchar_t* KEY_FITTING_INSTANCES_ATTRIBUTES = L"fitting_instances_attributes";
constexpr const wchar_t* KEY_SELECTION_NAME = L"selection_name";
constexpr const wchar_t* KEY_FITTING_END_PORTS_ATTRIBUTES = L"fitting_end_ports_attributes";
constexpr const wchar_t* KEY_FITTING_END_PORTS = L"fitting_end_ports";
constexpr const wchar_t* KEY_CREO_VALIDATED = L"creo_validated";
constexpr const wchar_t* KEY_INSULATION_TYPE = L"insulation_type";
constexpr const wchar_t* KEY_INSULATION_INSTANCES_ATTRIBUTES = L"insulation_instances_attributes";
constexpr const wchar_t* KEY_INSULATION_SPEC = L"insulation_spec";
constexpr const wchar_t* KEY_STOCKNO = L"stockno";

// Powers of ten, 10^9 down to 10^-9 (index 9 is 10^0), and named ones.
constexpr int POWERS_OF_TEN_COUNT = 19;
// Index i holds 10^(9 - i), so 10^n for n from -9 to 9 sits at index 9 - n: n = 3 gives index 6,
// which holds 1000. Any other n falls outside the array. The positive powers and 1 are exact
// doubles, but the negative ones are only the nearest doubles, since 0.1 has no exact binary form.
constexpr double POWERS_OF_TEN[POWERS_OF_TEN_COUNT] = {
    1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0,
    1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9,
};
// Index 9 - (-7) = 16 is read at compile time, so this is the very double the table holds.
constexpr double TEN_TO_MINUS_7 = POWERS_OF_TEN[16];
// Index 9 - (-9) = 18, the last element.
constexpr double TEN_TO_MINUS_9 = POWERS_OF_TEN[18];

}  // namespace QelSharedConstants
}  // namespace quelmarin

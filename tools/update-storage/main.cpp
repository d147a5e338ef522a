// qel-update-storage: lays out a local update storage folder the way the
// launcher reads it. See Usage below.

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <minizip/zip.h>

#include "../common/OptionReader.h"
#include "common/files/QelJson.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinVersionResource.h"

namespace {

const char* const Usage = R"(Usage: qel-update-storage --root DIR --library FILE [options]

Publishes one version of a suite application into a local update storage
folder, in the layout the launcher reads (run it again to publish another
version or product; earlier archives stay):

  launcher/update.txt                             the launcher's update text
  <product>/latest_version.txt                    the version list (JSON)
  <product>/<latest>/<major>/<folder>/quelmarin-v<latest>.zip
                                                  one build archive per build

<folder> is the build's dotted version when its major number is above 4, else
its letter and its minor, build and revision digits (2 M180 gives M180; a
dotted 3.0.1.0 gives F010). Each archive holds one top folder with
"bin/<app>.dll" (the library under that name) and a "text" folder.

Options (VALUE may also be given as --option=VALUE):
  --root DIR            the storage folder (created when missing)
  --library FILE        the application's shared library (required)
  --latest VERSION      the published version, four dotted numbers
                        (default: the library's version resource)
  --build BUILD         a Creo build the version is published for
                        (repeatable; none publishes an empty build list):
                        the date-code form "2 M180" (release digit, blank,
                        M and three digits) or a dotted version "5.0.2.0"
  --product WORD        the product word (default: creo)
  --app NAME            application folder and DLL name
                        (default: quelmarin-creo)
  --application TEXT    the list's "application" member (default: Quelmarin)
  --versioned-top       put bin and text one level deeper, in a folder
                        "v<latest>" inside the archive's top folder
  --launcher-text TEXT  the content of launcher/update.txt
                        (default: a line naming the Quelmarin launcher)
  --no-launcher-text    leave launcher/update.txt as it is
  --help                show this text

Prints "wrote: RELATIVE-PATH" for each file written. Exit status: 0 done,
1 bad options or input, 2 a file could not be written.
)";

// Parsed form of one --build value, filled by ParseBuild: major and folder become the last two
// steps of the archive's path, while listVersion and dateCode become the build's entry in the
// version list.
struct Build {
    std::string text;      // as given
    int major = 0;
    std::string listVersion;  // "version" member of the list
    std::string dateCode;     // "datecode" member of the list
    std::string folder;       // build folder of the archive address
};

struct Version {
    unsigned numbers[4] = {0, 0, 0, 0};
    std::string Text() const {
        return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
               std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    }
};

// Splits on dots, then checks each piece. getline drops a trailing empty piece, so "1.2.3.4."
// would split into four pieces; the text.back() check rejects it. A leading dot gives an empty
// first piece, which is rejected below. On failure, version may already hold some of the numbers.
bool ParseDotted(const std::string& text, Version& version) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, '.')) pieces.push_back(piece);
    if (text.empty() || text.back() == '.' || pieces.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        // At most five digits keeps strtoul far from overflow; the 65535 bound then rejects values
        // such as 99999.
        if (pieces[i].empty() || pieces[i].size() > 5) return false;
        for (char c : pieces[i]) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        const unsigned long value = std::strtoul(pieces[i].c_str(), nullptr, 10);
        if (value > 65535) return false;
        version.numbers[i] = static_cast<unsigned>(value);
    }
    return true;
}

// The launcher reads a build as "<version> <datecode>" when the date code
// holds an M, and as the date code alone otherwise; only builds it reads back
// as themselves are accepted.
bool ParseBuild(const std::string& text, Build& build) {
    build.text = text;
    // The date-code form is exactly six characters with a blank second. For "2 M180": major 2,
    // listVersion "2", dateCode "M180", folder "M180". A release digit of 0 is refused.
    if (text.size() == 6 && text[1] == ' ') {
        if (!std::isdigit(static_cast<unsigned char>(text[0])) || text[2] != 'M') return false;
        for (size_t i = 3; i < 6; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        }
        build.major = text[0] - '0';
        if (build.major < 1) return false;
        build.listVersion = text.substr(0, 1);
        build.dateCode = text.substr(2);
        build.folder = text.substr(2);
        return true;
    }
    Version version;
    if (!ParseDotted(text, version) || version.numbers[0] < 1) return false;
    build.major = static_cast<int>(version.numbers[0]);
    build.listVersion = std::to_string(version.numbers[0]);
    build.dateCode = version.Text();
    build.folder = build.major > 4 ? version.Text()
                                   : "F" + std::to_string(version.numbers[1]) +
                                         std::to_string(version.numbers[2]) +
                                         std::to_string(version.numbers[3]);
    return true;
}

// Product and app become path steps and archive names. A name is refused when it is empty, "." or
// "..", or holds a slash, backslash, colon or control character.
bool SafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// Creates each prefix in turn, as mkdir -p does. An already existing step is accepted and empty
// steps from doubled slashes are skipped. The final stat makes an existing plain file at path
// count as failure.
bool MakeFolders(const std::string& path) {
    std::string sofar;
    std::istringstream stream(path);
    std::string piece;
    if (!path.empty() && path[0] == '/') sofar = "/";
    while (std::getline(stream, piece, '/')) {
        if (piece.empty()) continue;
        sofar += piece + "/";
        if (mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads the whole file into bytes. An empty file still returns true, so the caller checks for an
// empty result itself.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return static_cast<bool>(in) || in.eof();
}

// The library's path for the platform layer's version reader: absolute, so
// that it maps from the POSIX root to the very file read above. A relative
// one would be joined to the current folder, which may lie on a drive, and
// be refused with the drives when they are refused as a whole. The path as
// given when the current directory cannot be read.
std::wstring VersionReaderPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return quelmarin::platform::Utf8ToWide(path);
    // A null buffer makes getcwd allocate the string; it is freed just below whichever path is
    // taken.
    char* here = getcwd(nullptr, 0);
    const std::string absolute = here != nullptr ? std::string(here) + "/" + path : path;
    std::free(here);
    return quelmarin::platform::Utf8ToWide(absolute);
}

// Written beside the target and renamed into place, so a server reading the
// folder never hands out half a file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // The temporary sits beside the target, so the rename stays within one folder and replaces the
    // target in one step.
    const std::string temporary = path + ".part";
    {
        // The inner scope ends the stream before the rename, so its bytes are flushed to the
        // temporary first.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Every entry is stamped with the current local time. The year is passed as the full year and the
// month as 0..11, as the tm fields give them.
zip_fileinfo EntryInfo(bool folder) {
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<unsigned>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<unsigned>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<unsigned>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<unsigned>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<unsigned>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<unsigned>(local.tm_year + 1900);
    info.external_fa = folder ? 0x10 : 0x20;  // MS-DOS directory / archive bits
    return info;
}

// A null data pointer makes a folder entry: stored, not deflated, and with no bytes. Otherwise the
// data is deflated, and the zip64 flag is set only when it exceeds 4 GiB. The entry is closed even
// when the write fails, and both results must succeed.
bool AddEntry(zipFile archive, const std::string& name, const std::string* data) {
    const bool folder = data == nullptr;
    zip_fileinfo info = EntryInfo(folder);
    if (zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              folder ? 0 : Z_DEFLATED, folder ? 0 : Z_DEFAULT_COMPRESSION,
                              data && data->size() > 0xFFFFFFFFull ? 1 : 0) != ZIP_OK) {
        return false;
    }
    bool written = true;
    if (data && !data->empty()) {
        written = zipWriteInFileInZip(archive, data->data(), static_cast<unsigned>(data->size())) ==
                  ZIP_OK;
    }
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

bool WriteArchive(const std::string& path, const std::string& top, const std::string& app,
                  const std::string& library, const std::string& versionText) {
    const std::string temporary = path + ".part";
    zipFile archive = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!archive) return false;
    const std::string info = "Quelmarin sample application " + versionText + "\n";
    const bool written = AddEntry(archive, top, nullptr) && AddEntry(archive, top + "bin/", nullptr) &&
                         AddEntry(archive, top + "bin/" + app + ".dll", &library) &&
                         AddEntry(archive, top + "text/", nullptr) &&
                         AddEntry(archive, top + "text/version.txt", &info);
    const bool closed = zipClose(archive, nullptr) == ZIP_OK;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Builds the list as pretty-printed JSON with a trailing newline. Builds appear in command-line
// order, duplicates included, and none gives an empty array. A "2 M180" build becomes {"version":
// "2", "datecode": "M180"}.
std::string VersionList(const Version& latest, const std::string& application,
                        const std::vector<Build>& builds) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.String(latest.Text().c_str());
    writer.Key("application");
    writer.String(application.c_str());
    writer.Key("builds");
    writer.StartArray();
    for (const Build& build : builds) {
        writer.StartObject();
        writer.Key("version");
        writer.String(build.listVersion.c_str());
        writer.Key("datecode");
        writer.String(build.dateCode.c_str());
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

// Exit status 1 marks bad options or input. Write failures return 2 directly in main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "qel-update-storage: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Every option and input is checked before anything is written, so bad input leaves the storage
// folder untouched.
int main(int argc, char** argv) {
    std::string root;
    std::string libraryPath;
    std::string latestText;
    std::string product = "creo";
    std::string app = "quelmarin-creo";
    std::string application = "Quelmarin";
    std::string launcherText = "Quelmarin Launcher update information\n";
    bool writeLauncherText = true;
    bool versionedTop = false;
    std::vector<Build> builds;

    quelmarin::tools::OptionReader arguments(argc, argv);
    while (arguments.Next()) {
        const std::string& name = arguments.Name();
        if (name == "--help" || name == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (name == "--versioned-top") {
            versionedTop = true;
        } else if (name == "--no-launcher-text") {
            writeLauncherText = false;
        } else if (name == "--root" || name == "--library" || name == "--latest" ||
                   name == "--build" || name == "--product" || name == "--app" ||
                   name == "--application" || name == "--launcher-text") {
            // Each of these options takes a value. When one other than --build is repeated, the
            // last value wins, while every --build adds a build.
            if (!arguments.TakeValue()) return Fail(name + " needs a value");
            const std::string& value = arguments.Value();
            if (name == "--root") root = value;
            if (name == "--library") libraryPath = value;
            if (name == "--latest") latestText = value;
            if (name == "--product") product = value;
            if (name == "--app") app = value;
            if (name == "--application") application = value;
            if (name == "--launcher-text") launcherText = value;
            if (name == "--build") {
                Build build;
                if (!ParseBuild(value, build)) {
                    return Fail("bad build \"" + value +
                                "\": give \"2 M180\" (release digit, blank, M and three digits) "
                                "or a dotted version such as 5.0.2.0");
                }
                builds.push_back(build);
            }
        } else {
            return Fail("unknown option: " + arguments.Argument() + " (try --help)");
        }
    }
    if (root.empty() || libraryPath.empty()) return Fail("--root and --library are required");
    if (!SafeName(product) || !SafeName(app)) return Fail("product and app must be plain names");
    // Only product is lowercased, after its name check, so "Creo" is published under "creo". App
    // keeps its case in the archive names.
    for (char& c : product) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    std::string library;
    // An empty library is refused as well, so every archive carries a non-empty DLL.
    if (!ReadFile(libraryPath, library) || library.empty()) {
        return Fail("cannot read the library " + libraryPath);
    }
    Version latest;
    if (!latestText.empty()) {
        if (!ParseDotted(latestText, latest)) return Fail("bad version: " + latestText);
    } else {
        // Without --latest, the four numbers come from the library's version resource. A library
        // with no resource stops here, before anything is written.
        unsigned short numbers[4] = {0, 0, 0, 0};
        if (!quelmarin::platform::GetFileVersion(VersionReaderPath(libraryPath), numbers)) {
            return Fail("the library has no version resource; give --latest");
        }
        for (int i = 0; i < 4; ++i) latest.numbers[i] = numbers[i];
    }
    const std::string latestVersion = latest.Text();

    // Everything is checked; now write.
    std::vector<std::string> written;
    const std::string base = root + "/";
    // The root is created first, so a root that cannot be made fails with status 2 before any
    // archive is started.
    if (!MakeFolders(root)) {
        std::fprintf(stderr, "qel-update-storage: cannot create %s\n", root.c_str());
        return 2;
    }
    for (const Build& build : builds) {
        const std::string relativeFolder = product + "/" + latestVersion + "/" +
                                           std::to_string(build.major) + "/" + build.folder;
        const std::string relative = relativeFolder + "/quelmarin-v" + latestVersion + ".zip";
        std::string top = app + "-v" + latestVersion + "/";
        if (versionedTop) top += "v" + latestVersion + "/";
        if (!MakeFolders(base + relativeFolder) ||
            !WriteArchive(base + relative, top, app, library, latestVersion)) {
            std::fprintf(stderr, "qel-update-storage: cannot write %s\n", relative.c_str());
            // A failure stops at once. Archives written earlier in the loop stay on disk but are
            // not reported, since the "wrote:" lines are printed only at the end.
            return 2;
        }
        written.push_back(relative);
    }
    // The list is written after all archives, so by the time it names the new version, that
    // version's archives are already in place.
    const std::string listPath = product + "/latest_version.txt";
    if (!MakeFolders(base + product) ||
        !WriteFileAtomically(base + listPath, VersionList(latest, application, builds))) {
        std::fprintf(stderr, "qel-update-storage: cannot write %s\n", listPath.c_str());
        return 2;
    }
    written.push_back(listPath);
    // With --no-launcher-text, an existing launcher/update.txt is left as it is and none is
    // created.
    if (writeLauncherText) {
        if (!MakeFolders(base + "launcher") ||
            !WriteFileAtomically(base + "launcher/update.txt", launcherText)) {
            std::fprintf(stderr, "qel-update-storage: cannot write launcher/update.txt\n");
            return 2;
        }
        written.push_back("launcher/update.txt");
    }
    // These lines appear only when every write succeeded, in the order the files were written.
    for (const std::string& path : written) std::printf("wrote: %s\n", path.c_str());
    return 0;
}

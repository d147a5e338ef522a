#pragma once
// The Creo toolkit functions and types the launcher and the suite applications
// call. The host (Creo, or the host simulator here) defines these functions and
// exports them; a toolkit library leaves them undefined and has them resolved
// when the host loads it.

#include <stddef.h>
#include <wchar.h>

#if defined(__GNUC__)
#define QEL_TOOLKIT_API __attribute__((visibility("default")))
#else
#define QEL_TOOLKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every toolkit function. */
typedef enum ProError {
    PRO_TK_NO_ERROR = 0,
    PRO_TK_GENERAL_ERROR = -1,
    PRO_TK_BAD_INPUTS = -2,
    PRO_TK_USER_ABORT = -3,
    PRO_TK_E_NOT_FOUND = -4,
    PRO_TK_E_FOUND = -5,
    PRO_TK_LINE_TOO_LONG = -6,
    PRO_TK_CONTINUE = -7,
    PRO_TK_BAD_CONTEXT = -8,
    PRO_TK_NOT_IMPLEMENTED = -9,
    PRO_TK_NO_CHANGE = -12,
    PRO_TK_INVALID_DIR = -15,
    PRO_TK_INVALID_FILE = -16,
    PRO_TK_INVALID_TYPE = -18,
    PRO_TK_INVALID_PTR = -19,
    PRO_TK_NOT_EXIST = -23,
    PRO_TK_CANT_OPEN = -24,
    PRO_TK_NOT_VALID = -26,
    PRO_TK_CANT_ACCESS = -33,
    PRO_TK_E_BUSY = -38,
    PRO_TK_EMPTY = -45,
    PRO_TK_CANT_MODIFY = -48,
    PRO_TK_REGEN_AGAIN = -56,
    PRO_TK_NO_PERMISSION = -59,
    PRO_TK_INCOMPLETE = -62,
    PRO_TK_APP_INIT_FAIL = -95,
    PRO_TK_APP_COMM_FAILURE = -97,
    PRO_TK_APP_NEW_VERSION = -98
} ProError;

typedef enum ProBoolean {
    PRO_B_FALSE = 0,
    PRO_B_TRUE = 1
} ProBoolean;

/* Wide path buffers the toolkit fills (zero-terminated). */
#define PRO_PATH_SIZE 260
typedef wchar_t ProPath[PRO_PATH_SIZE];

/* ---- Expandable arrays ----------------------------------------------------
 * A ProArray points at its first element; the toolkit keeps its bookkeeping
 * out of sight. Adding elements may move the array, so the add function takes
 * the address of the caller's pointer. */
typedef void* ProArray;

/* Position meaning "at the end" for ProArrayObjectAdd. */
#define PRO_VALUE_UNUSED (-1)

QEL_TOOLKIT_API ProError ProArrayAlloc(int n_objects, int object_size, int reallocation_size,
                                       ProArray* p_array);
QEL_TOOLKIT_API ProError ProArrayObjectAdd(ProArray* p_array, int index, int n_objects,
                                           const void* p_objects);
QEL_TOOLKIT_API ProError ProArraySizeGet(ProArray array, int* p_size);
/* Frees the array and sets the caller's pointer to NULL. */
QEL_TOOLKIT_API ProError ProArrayFree(ProArray* p_array);

/* ---- Message dialogs ------------------------------------------------------ */
typedef enum ProUIMessageType {
    PROUIMESSAGE_ERROR = 0,
    PROUIMESSAGE_WARNING = 1,
    PROUIMESSAGE_INFO = 2,
    PROUIMESSAGE_QUESTION = 3
} ProUIMessageType;

typedef enum ProUIMessageButton {
    PRO_UI_MESSAGE_YES = 4,
    PRO_UI_MESSAGE_NO = 5,
    PRO_UI_MESSAGE_OK = 6
} ProUIMessageButton;

/* Shows a modal dialog. buttons is a ProArray of ProUIMessageButton values
 * (element size 4) in display order; default_button must be one of them. The
 * pressed button is written to *result only when the dialog was shown. */
QEL_TOOLKIT_API ProError ProUIMessageDialogDisplay(ProUIMessageType type, const wchar_t* title,
                                                   const wchar_t* message, ProArray buttons,
                                                   ProUIMessageButton default_button,
                                                   ProUIMessageButton* result);

/* ---- Message area ---------------------------------------------------------
 * One line in the message area: the entry "key" of the message file (looked
 * up in the application's text folder) shown with up to ten wide texts as its
 * arguments. The object layer (ProObjectToolkit.h) wraps this call. */
#define PRO_MESSAGE_MAX_TEXTS 10
QEL_TOOLKIT_API ProError ProMessageDisplayTexts(const char* message_file, const char* key,
                                                const wchar_t* const* texts, int text_count);

/* ---- Commands -------------------------------------------------------------- */
typedef int uiCmdCmdId;
typedef int uiCmdPriority;
/* The state the host is asking about; the host passes 0 (normal use). */
typedef int uiCmdAccessMode;
typedef struct uiCmdValueData uiCmdValue;

typedef enum uiCmdAccessState {
    ACCESS_UNAVAILABLE = 2,
    ACCESS_AVAILABLE = 3
} uiCmdAccessState;

/* The command's action: the host passes the command id and values of its own
 * (value and push data may be NULL). */
typedef int (*uiCmdCmdActFn)(uiCmdCmdId command, uiCmdValue* value, void* push_data);
typedef uiCmdAccessState (*uiCmdAccessFn)(uiCmdAccessMode mode);

/* Registers an action under a unique name; the id is written to *command_id. */
QEL_TOOLKIT_API ProError ProCmdActionAdd(const char* action_name, uiCmdCmdActFn action,
                                         uiCmdPriority priority, uiCmdAccessFn access,
                                         ProBoolean allow_in_non_active_window,
                                         ProBoolean allow_in_accessory_window,
                                         uiCmdCmdId* command_id);
/* Label, one-line help and description are keys of the message file. */
QEL_TOOLKIT_API ProError ProCmdDesignate(uiCmdCmdId command_id, const char* label_key,
                                         const char* help_key, const char* description_key,
                                         const wchar_t* message_file);
QEL_TOOLKIT_API ProError ProCmdIconSet(uiCmdCmdId command_id, const char* icon_file);

/* Loads a ribbon definition file from the application's text folder. */
QEL_TOOLKIT_API ProError ProRibbonDefinitionfileLoad(const wchar_t* file_name);

/* Stores the folder that holds the application's UI resources. */
QEL_TOOLKIT_API ProError ProUIResourcepathStore(const wchar_t* resource_path);

/* ---- Other toolkit applications -------------------------------------------
 * Loading runs the application's initialisation (ProToolkitAppInitializeFn,
 * exported as "user_initialize"); unloading runs its termination
 * ("user_terminate") first. Paths are UTF-8 texts in the Windows form. */
typedef struct ProToolkitDllData* ProToolkitDllHandle;

/* On success *handle names the loaded application and *user_error holds what
 * its initialisation returned. user_text receives the text the application
 * wrote into its error buffer (zero-terminated, at most PRO_PATH_SIZE - 1
 * characters). */
QEL_TOOLKIT_API ProError ProToolkitDllLoad(const wchar_t* application_name,
                                           const char* executable_path,
                                           const char* text_directory, ProBoolean user_display,
                                           ProToolkitDllHandle* handle, ProError* user_error,
                                           ProPath user_text);
QEL_TOOLKIT_API ProError ProToolkitDllUnload(ProToolkitDllHandle handle);

/* ---- The host -------------------------------------------------------------
 * The host's date code (as M180, or a dotted version on later releases): a
 * text allocated by the toolkit, released with ProStringFree. */
QEL_TOOLKIT_API ProError ProEngineerDisplaydatecodeGet(char** date_code);
QEL_TOOLKIT_API ProError ProStringFree(char* text);

/* ---- DLL-mode services -----------------------------------------------------
 * The full path of the calling toolkit library as the host loaded it. */
QEL_TOOLKIT_API ProError ProToolkitDllPathGet(ProPath path);
/* The folder the host gave the calling toolkit application (the one that
 * holds its "text" folder). */
QEL_TOOLKIT_API ProError ProToolkitApplicationDirGet(ProPath path);
/* The host's release number. Releases below 29 are not reported: the function
 * then returns PRO_TK_E_NOT_FOUND and leaves *release as it was. */
QEL_TOOLKIT_API ProError ProToolkitHostReleaseGet(int* release);

/* ---- Entry points of toolkit applications ---------------------------------
 * A toolkit library exports its initialisation and termination with C
 * linkage. The error buffer holds PRO_TOOLKIT_ERROR_BUFFER_SIZE characters;
 * a non-zero result means the start-up failed. */
#define PRO_TOOLKIT_ERROR_BUFFER_SIZE 80
typedef int (*ProToolkitAppInitializeFn)(int argc, char** argv, const char* version,
                                         const char* build, wchar_t* error_buffer);
typedef void (*ProToolkitAppTerminateFn)(void);

/* The launcher's entries, called by the host that loads it. */
QEL_TOOLKIT_API int user_initialize_plus(int argc, char** argv, const char* version,
                                         const char* build, wchar_t* error_buffer);
QEL_TOOLKIT_API void user_terminate_plus(void);

/* The entries of a suite application, called by ProToolkitDllLoad and
 * ProToolkitDllUnload. */
QEL_TOOLKIT_API int user_initialize(int argc, char** argv, const char* version,
                                    const char* build, wchar_t* error_buffer);
QEL_TOOLKIT_API void user_terminate(void);

#ifdef __cplusplus
}
#endif

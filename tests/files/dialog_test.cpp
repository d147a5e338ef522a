// File dialogs: the filters built from file types, the four dialog operations
// of a path, the dialog object and the folder browser, against the scripted
// dialog stand-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFileDialog.h"
#include "common/files/QelFileType.h"
#include "path_fixture.h"
#include "platform/windows/WinDialogs.h"

namespace quelmarin {
namespace {

using platform::FileDialogKind;

// The scripted dialogs work as a queue: each PushDialog call queues one reply for the next dialog
// shown, and DialogsShown lists every request made since the last ResetDialogs.
class DialogTest : public testing::DriveFixture {
protected:
    // The one request shown since the fixture started.
    static platform::FileDialogRequest OnlyShown() {
        const std::vector<platform::FileDialogRequest> shown = platform::DialogsShown();
        EXPECT_EQ(1u, shown.size());
        // Reports a count other than one, and on an empty list returns a default request so the
        // caller can carry on.
        return shown.empty() ? platform::FileDialogRequest() : shown.back();
    }
};

// A filter name is the type's label, or the extension's description, followed by the patterns in
// parentheses; only the first four patterns appear in the name, followed by " ... ". The pattern
// joins every extension with ';'. The default extension is the first type's first extension, and
// an empty type list gives a single All Files filter.
TEST_F(DialogTest, FiltersNameEachTypeAndListEveryPattern) {
    struct FilterCase {
        const char* what;
        QelFileTypeList types;
        std::vector<std::wstring> names;
        std::vector<std::wstring> patterns;
        std::wstring defaultExtension;
    };
    const std::vector<QelString> four = {L"a", L"b", L"c", L"d"};
    const std::vector<QelString> five = {L"a", L"b", L"c", L"d", L"e"};
    const std::vector<QelString> six = {L"a", L"b", L"c", L"d", L"e", L"f"};
    const FilterCase cases[] = {
        {"no type: all files", {}, {L"All Files (*.*)"}, {L"*.*"}, L""},
        {"labelled", {QelFileType(L"Text File", L"txt")}, {L"Text File (*.txt)"}, {L"*.txt"}, L"txt"},
        {"described by its extension",
         {QelFileType(L"", L"csv")},
         {L"Comma-Separated File (*.csv)"},
         {L"*.csv"},
         L"csv"},
        {"upper case is not described", {QelFileType(L"", L"CSV")}, {L" (*.CSV)"}, {L"*.CSV"}, L"CSV"},
        {"two extensions are not described",
         {QelFileType(L"", std::vector<QelString>{L"doc", L"docx"})},
         {L" (*.doc;*.docx)"},
         {L"*.doc;*.docx"},
         L"doc"},
        {"four in the name", {QelFileType(L"L", four)}, {L"L (*.a;*.b;*.c;*.d)"}, {L"*.a;*.b;*.c;*.d"}, L"a"},
        {"five: the fifth only in the pattern",
         {QelFileType(L"L", five)},
         {L"L (*.a;*.b;*.c;*.d; ... )"},
         {L"*.a;*.b;*.c;*.d;*.e"},
         L"a"},
        {"six",
         {QelFileType(L"L", six)},
         {L"L (*.a;*.b;*.c;*.d; ... )"},
         {L"*.a;*.b;*.c;*.d;*.e;*.f"},
         L"a"},
        {"several types: the first one's first extension is the default",
         {QelFileType(L"Tables", std::vector<QelString>{L"csv", L"txt"}), QelFileType(L"", L"json")},
         {L"Tables (*.csv;*.txt)", L"JSON File (*.json)"},
         {L"*.csv;*.txt", L"*.json"},
         L"csv"},
        {"a first type without extension gives no default",
         {QelFileType(L"Any", std::vector<QelString>{}), QelFileType(L"", L"xml")},
         {L"Any ()", L"XML File (*.xml)"},
         {L"", L"*.xml"},
         L""},
    };
    // Each case queues a cancel so that ShowSaveDialog returns an unset file, then checks the one
    // request that was shown.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ResetDialogs();
        platform::PushDialogCancel();
        EXPECT_FALSE(QelFile::ShowSaveDialog(c.types).IsSet());
        const platform::FileDialogRequest request = OnlyShown();
        EXPECT_EQ(FileDialogKind::Save, request.kind);
        // ASSERT rather than EXPECT, so the loop below never indexes past the filters that were
        // actually shown.
        ASSERT_EQ(c.names.size(), request.filters.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(c.names[i], request.filters[i].name);
            EXPECT_EQ(c.patterns[i], request.filters[i].pattern);
        }
        EXPECT_EQ(c.defaultExtension, request.defaultExtension);
        // Nothing beyond the types: title and start folder are the dialog's own.
        EXPECT_TRUE(request.title.empty());
        EXPECT_TRUE(request.initialFolder.empty());
    }
}

// A description is given only for a single extension that exactly matches a listed lowercase one;
// an empty list gives "Desired File", and any other input gives an empty string.
TEST_F(DialogTest, ExtensionDescriptions) {
    struct DescriptionCase {
        std::vector<QelString> extensions;
        const wchar_t* description;
    };
    const DescriptionCase cases[] = {
        {{}, L"Desired File"},
        {{L"log"}, L"Log File"},
        {{L"csv"}, L"Comma-Separated File"},
        {{L"spl"}, L"Spool File"},
        {{L"ptd"}, L"Pro/TABLE File"},
        // One description serves two extensions.
        {{L"doc"}, L"Word Document"},
        {{L"docx"}, L"Word Document"},
        {{L"xls"}, L"Excel Document"},
        {{L"xlsx"}, L"Excel Document"},
        {{L"ppt"}, L"Powerpoint Document"},
        {{L"pptx"}, L"Powerpoint Document"},
        {{L"jpg"}, L"JPEG Image"},
        {{L"jpeg"}, L"JPEG Image"},
        {{L"stp"}, L"STP File"},
        {{L"step"}, L"STP File"},
        {{L"igs"}, L"IGS File"},
        {{L"iges"}, L"IGES File"},
        // Listed without a description, unknown, differently cased, or more than one.
        {{L"cfg"}, L""},
        {{L"pro"}, L""},
        {{L"cem"}, L""},
        {{L"mrk"}, L""},
        {{L"dgm"}, L""},
        {{L"zip"}, L""},
        {{L"Txt"}, L""},
        {{L""}, L""},
        {{L"txt", L"log"}, L""},
    };
    for (const DescriptionCase& c : cases) {
        // The trace names the first extension, or "(none)" when the list is empty.
        SCOPED_TRACE(c.extensions.empty() ? std::string("(none)") : c.extensions.front().GetUtf8());
        EXPECT_EQ(QelString(c.description), QelFileType::DescribeExtensions(c.extensions));
    }
}

// Each path operation builds one filter from the path's own extension, raw rather than described
// ("csv File"), and a path without an extension gets All Files. One cancel is queued for each of
// the four operations.
TEST_F(DialogTest, PathOperationsOfferTheirOwnExtension) {
    struct OwnCase {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* pattern;
        const wchar_t* defaultExtension;
    };
    const OwnCase cases[] = {
        {L"C:\\data\\table.csv", L"csv File (*.csv)", L"*.csv", L"csv"},
        {L"C:\\data\\README", L"All Files (*.*)", L"*.*", L""},
    };
    for (const OwnCase& c : cases) {
        SCOPED_TRACE(QelString(c.path).GetUtf8());
        platform::ResetDialogs();
        QelFile file{QelString(c.path)};
        for (int i = 0; i < 4; ++i) platform::PushDialogCancel();
        // A cancelled BrowseOpen or BrowseSave returns code 3, while CopyVia and MoveVia return an
        // unset file; the path stays unchanged.
        EXPECT_EQ(3, file.BrowseOpen().GetCode());
        EXPECT_EQ(3, file.BrowseSave().GetCode());
        EXPECT_FALSE(file.CopyVia().IsSet());
        EXPECT_FALSE(file.MoveVia().IsSet());
        EXPECT_EQ(QelString(c.path), file.GetFullPath());

        const std::vector<platform::FileDialogRequest> shown = platform::DialogsShown();
        ASSERT_EQ(4u, shown.size());
        // The expected order: BrowseOpen shows an open dialog, while BrowseSave, CopyVia and
        // MoveVia each show a save dialog.
        const FileDialogKind kinds[] = {FileDialogKind::Open, FileDialogKind::Save, FileDialogKind::Save,
                                        FileDialogKind::Save};
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(kinds[i], shown[i].kind);
            ASSERT_EQ(1u, shown[i].filters.size());
            EXPECT_EQ(c.name, shown[i].filters[0].name);
            EXPECT_EQ(c.pattern, shown[i].filters[0].pattern);
            EXPECT_EQ(c.defaultExtension, shown[i].defaultExtension);
        }
    }
}

// A failed dialog acts like a cancel, returning code 3 and leaving the object untouched. A pick
// replaces the whole object, so the delimiters it had are cleared.
TEST_F(DialogTest, BrowseTakesThePickWhole) {
    QelFile file{QelString(L"C:\\data\\table.csv")};
    file.SetDelimiters(L",", L"\r\n");

    platform::PushDialogFailure();  // a dialog that cannot be shown picks nothing
    EXPECT_EQ(3, file.BrowseOpen().GetCode());
    EXPECT_EQ(QelString(L","), file.GetDelimiter());

    platform::PushDialogPick(L"C:\\other\\picked.csv");
    ASSERT_EQ(0, file.BrowseOpen().GetCode());
    EXPECT_EQ(QelString(L"C:\\other\\picked.csv"), file.GetFullPath());
    // All of the object is the pick's, so the separator and line end it had are gone.
    EXPECT_TRUE(file.GetDelimiter().empty());
    EXPECT_TRUE(file.GetLineTerminator().empty());

    platform::PushDialogPick(L"C:\\saved\\as.txt");
    ASSERT_EQ(0, file.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"C:\\saved\\as.txt"), file.GetFullPath());
}

// CopyVia copies the bytes to the pick and returns it, leaving the source in place. MoveVia moves
// the bytes but leaves the object's own path as it was.
TEST_F(DialogTest, CopyAndMoveViaThePick) {
    MakeFile("src/a.csv", "1,2");
    MakeFolder("dst");
    const QelFile source{QelString(L"C:\\src\\a.csv")};

    platform::PushDialogPick(L"C:\\dst\\copy.csv");
    QelFile copier = source;
    EXPECT_EQ(QelString(L"C:\\dst\\copy.csv"), copier.CopyVia().GetFullPath());
    EXPECT_EQ("1,2", ReadBytes("dst/copy.csv"));
    EXPECT_EQ("1,2", ReadBytes("src/a.csv"));

    // A copy that cannot be made (here onto itself) is not reported; the
    // pick still comes back.
    platform::PushDialogPick(L"C:\\src\\a.csv");
    EXPECT_EQ(QelString(L"C:\\src\\a.csv"), copier.CopyVia().GetFullPath());
    EXPECT_EQ("1,2", ReadBytes("src/a.csv"));

    platform::PushDialogPick(L"C:\\dst\\moved.csv");
    QelFile mover = source;
    EXPECT_EQ(QelString(L"C:\\dst\\moved.csv"), mover.MoveVia().GetFullPath());
    EXPECT_EQ("1,2", ReadBytes("dst/moved.csv"));
    EXPECT_FALSE(IsOnDisk("src/a.csv"));
    // The object itself keeps its path.
    EXPECT_EQ(QelString(L"C:\\src\\a.csv"), mover.GetFullPath());

    // A cancel copies nothing.
    MakeFile("src/b.csv", "3");
    platform::PushDialogCancel();
    EXPECT_FALSE(QelFile(QelString(L"C:\\src\\b.csv")).CopyVia().IsSet());
    // Four dialogs in all: the three picks and the cancel.
    EXPECT_EQ(4u, platform::DialogsShown().size());
}

// A dialog whose operation is NONE shows nothing, and the queued pick stays waiting until
// ShowAs(OPEN), which also records the operation it was given.
TEST_F(DialogTest, DialogObjectShowsOnlyOpenAndSave) {
    QelFileDialog dialog;
    EXPECT_EQ(QelFileDialogOperation::NONE, dialog.GetOperation());
    EXPECT_TRUE(dialog.GetFileTypes().empty());
    platform::PushDialogPick(L"C:\\never\\shown.txt");
    EXPECT_FALSE(dialog.Show().IsSet());
    EXPECT_TRUE(platform::DialogsShown().empty());

    dialog.AddFileType(QelFileType(L"Text File", L"txt"));
    EXPECT_EQ(QelString(L"C:\\never\\shown.txt"), dialog.ShowAs(QelFileDialogOperation::OPEN).GetFullPath());
    EXPECT_EQ(QelFileDialogOperation::OPEN, dialog.GetOperation());
    EXPECT_EQ(FileDialogKind::Open, OnlyShown().kind);

    EXPECT_TRUE(QelFileDialogOperation::NONE < QelFileDialogOperation::OPEN);
    EXPECT_TRUE(QelFileDialogOperation::OPEN < QelFileDialogOperation::SAVE);
    struct KindCase {
        QelFileDialogOperation operation;
        bool shown;
        FileDialogKind kind;
    };
    const KindCase kinds[] = {
        {QelFileDialogOperation::NONE, false, FileDialogKind::Open},
        {QelFileDialogOperation::OPEN, true, FileDialogKind::Open},
        {QelFileDialogOperation::SAVE, true, FileDialogKind::Save},
    };
    for (const KindCase& c : kinds) {
        // Starts as Folder, so every shown case must overwrite the kind for the check to pass.
        platform::FileDialogKind kind = FileDialogKind::Folder;
        EXPECT_EQ(c.shown, QelFileDialog::DialogKindOf(c.operation, kind));
        if (c.shown) {
            EXPECT_EQ(c.kind, kind);
            EXPECT_EQ(c.operation, QelFileDialog::OperationOf(kind));
        }
    }
    // A folder dialog has no matching operation and maps back to NONE.
    EXPECT_EQ(QelFileDialogOperation::NONE, QelFileDialog::OperationOf(FileDialogKind::Folder));
}

// GetExtensionPattern removes duplicates across all types, sorts by code point and joins the
// results as "*.x" with commas, so "TXT" comes before "csv". CollectExtensions keeps the types'
// order and keeps duplicates.
TEST_F(DialogTest, ExtensionPatternAndCollectedExtensions) {
    const QelFileTypeList types = {QelFileType(L"Text", std::vector<QelString>{L"txt", L"csv"}),
                                   QelFileType(L"Upper", std::vector<QelString>{L"TXT", L"txt"})};
    EXPECT_EQ(QelString(L"*.TXT,*.csv,*.txt"), QelFileDialog(types, QelFileDialogOperation::OPEN).GetExtensionPattern());
    EXPECT_EQ(QelString(L"*.csv,*.txt"),
              QelFileDialog({QelFileType(L"", L"txt"), QelFileType(L"", L"csv")}, QelFileDialogOperation::SAVE)
                  .GetExtensionPattern());
    EXPECT_EQ(QelString(), QelFileDialog().GetExtensionPattern());

    const std::vector<QelString> collected = CollectExtensions(types);
    const std::vector<QelString> expected = {L"txt", L"csv", L"TXT", L"txt"};
    EXPECT_EQ(expected, collected);
    EXPECT_TRUE(CollectExtensions({}).empty());
}

// BrowseForFolder shows a Folder request with its own title, the given start folder and flags 65.
// It returns the pick as a directory with a trailing backslash and no file name.
TEST_F(DialogTest, FolderBrowser) {
    platform::PushDialogPick(L"C:\\Data");
    const QelFile picked = BrowseForFolder(L"C:\\Start\\Here");
    EXPECT_EQ(QelString(L"C:\\Data\\"), picked.GetDirectory());
    EXPECT_TRUE(picked.GetName().empty());
    const platform::FileDialogRequest request = OnlyShown();
    EXPECT_EQ(FileDialogKind::Folder, request.kind);
    EXPECT_EQ(L"Browse for folder...", request.title);
    EXPECT_EQ(L"C:\\Start\\Here", request.initialFolder);
    EXPECT_EQ(65ul, request.flags);

    struct PickCase {
        void (*script)();
        const wchar_t* directory;
    };
    // A cancel and a failure both give an empty directory. A drive root keeps its single
    // backslash, and non-ASCII names come back unchanged.
    const PickCase cases[] = {
        {[] { platform::PushDialogCancel(); }, L""},
        {[] { platform::PushDialogFailure(); }, L""},
        {[] { platform::PushDialogPick(L"C:\\"); }, L"C:\\"},
        {[] { platform::PushDialogPick(L"C:\\M\u00FCller\\\u6587\u4EF6"); }, L"C:\\M\u00FCller\\\u6587\u4EF6\\"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(QelString(c.directory).GetUtf8());
        // Queues this case's reply before BrowseForFolder asks for one.
        c.script();
        const QelFile folder = BrowseForFolder(L"");
        EXPECT_EQ(QelString(c.directory), folder.GetDirectory());
        EXPECT_TRUE(folder.GetName().empty());
    }
}

}  // namespace
}  // namespace quelmarin

/*
 * Gives a file dialog's types a shown name when they have no label, by a linear scan of a fixed
 * table that pairs an extension with its name. Several extensions can share one name, as "doc" and
 * "docx" do.
 */
#include "common/files/QelFileType.h"

namespace quelmarin {

namespace {

struct ExtensionDescription {
    const wchar_t* extension;
    const wchar_t* description;
};

// The names the dialogs show for single extensions. An empty name is shown
// as nothing before the pattern, the same as an extension not listed here.
const ExtensionDescription kDescriptions[] = {
    {L"log", L"Log File"},
    {L"txt", L"Text File"},
    {L"csv", L"Comma-Separated File"},
    {L"xml", L"XML File"},
    {L"pts", L"Points File"},
    {L"nwf", L"Neutral-Wire File"},
    {L"cfg", L""},
    {L"dat", L"DAT File"},
    {L"pdf", L"PDF File"},
    {L"json", L"JSON File"},
    {L"doc", L"Word Document"},
    {L"docx", L"Word Document"},
    {L"xls", L"Excel Document"},
    {L"xlsx", L"Excel Document"},
    {L"ppt", L"Powerpoint Document"},
    {L"pptx", L"Powerpoint Document"},
    {L"jpg", L"JPEG Image"},
    {L"jpeg", L"JPEG Image"},
    {L"gif", L"GIF Image"},
    {L"bmp", L"Bitmap Image"},
    {L"tiff", L"TIFF Image"},
    {L"eps", L"EPS Image"},
    {L"stp", L"STP File"},
    {L"step", L"STP File"},
    {L"igs", L"IGS File"},
    {L"iges", L"IGES File"},
    {L"jt", L"JT File"},
    {L"pro", L""},
    {L"prt", L"Part"},
    {L"asm", L"Assembly"},
    {L"dwg", L"Drawing"},
    {L"sec", L"Section"},
    {L"cem", L""},
    {L"frm", L"Format"},
    {L"rep", L"Report"},
    {L"mrk", L""},
    {L"dgm", L""},
    {L"ptd", L"Pro/TABLE File"},
    {L"spl", L"Spool File"},
};

}  // namespace

// The count is checked before the table, so {"csv", "txt"} gets an empty text even though both
// extensions are in the table.
QelString QelFileType::DescribeExtensions(const std::vector<QelString>& extensions) {
    if (extensions.empty()) return QelString(L"Desired File");
    if (extensions.size() > 1) return QelString();
    for (const ExtensionDescription& row : kDescriptions) {
        // Whole, exact comparison, first row first: "jpeg" finds its own row, while "jp" matches
        // none.
        if (extensions.front() == row.extension) return QelString(row.description);
    }
    return QelString();
}

}  // namespace quelmarin

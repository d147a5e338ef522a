#pragma once

#include <vector>

#include "common/foundation/QelString.h"

namespace quelmarin {

// One entry of a file dialog's type list: the text shown for the type and its
// extensions (without dots). Every typed file offers its own.
class QelFileType {
public:
    QelFileType() = default;
    QelFileType(const QelString& label, const QelString& extension)
        : m_label(label), m_extensions(1, extension) {}
    QelFileType(const QelString& label, const std::vector<QelString>& extensions)
        : m_label(label), m_extensions(extensions) {}
    QelFileType(const QelFileType&) = default;
    QelFileType& operator=(const QelFileType&) = default;

    // The text shown; when empty, the dialog shows DescribeExtensions of the
    // extensions instead.
    QelString GetLabel() const { return m_label; }
    // In order; the first extension of a dialog's first type is its default.
    std::vector<QelString> GetExtensions() const { return m_extensions; }

    // The common name of a kind of file: "Desired File" for no extension, the
    // name of a single known extension (letter case counts: "csv" is known,
    // "CSV" is not), and an empty text for anything else, two or more
    // extensions included.
    static QelString DescribeExtensions(const std::vector<QelString>& extensions);

private:
    QelString m_label;
    std::vector<QelString> m_extensions;
};

// The types offered by one dialog, in order.
using QelFileTypeList = std::vector<QelFileType>;

}  // namespace quelmarin

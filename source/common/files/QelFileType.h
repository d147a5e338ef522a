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

    QelString GetLabel() const { return m_label; }
    std::vector<QelString> GetExtensions() const { return m_extensions; }

private:
    QelString m_label;
    std::vector<QelString> m_extensions;
};

// The types offered by one dialog, in order.
using QelFileTypeList = std::vector<QelFileType>;

}  // namespace quelmarin

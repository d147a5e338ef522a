#include "common/records/QelCatalogRecord.h"

#include <sstream>
#include <string>

namespace quelmarin {
namespace QelCatalogRequests {

QelAppServerHttpMessage Send(const QelServerHttpMethod& method, const QelString& path, const QelString& body) {
    QelAppServerHttpMessage message(method, path, body, QelServerHttpContentType::JSON);
    // The callers judge the answer text alone; the send's own report of a
    // failure is not wanted on any output.
    std::ostringstream ignored;
    message.Send(false, ignored);
    return message;
}

QelString ResourcePath(const QelString& resource, const int& id) {
    if (id <= 0) return resource;
    return QelAppServerHttpMessage::PathWithKey(resource, QelString(std::to_wstring(id)));
}

QelString BodyText(const QelJsonValue& document) { return QelValueJson::ToString(document); }

}  // namespace QelCatalogRequests
}  // namespace quelmarin

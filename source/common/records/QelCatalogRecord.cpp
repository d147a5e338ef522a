/*
 * Holds the shared request helpers that the record templates call. Send and SendDelete return the
 * sent message so that callers read its answer text. ParseChangeAnswer is the one test of success,
 * shared by ApplyDeleteAnswer and the templates' Create and CreateList.
 */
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
    // An id of 0 or below, such as the -1 that FetchList passes, leaves the bare resource, so the
    // GET asks for the list.
    if (id <= 0) return resource;
    return QelAppServerHttpMessage::PathWithKey(resource, QelString(std::to_wstring(id)));
}

QelString BodyText(const QelJsonValue& document) { return QelValueJson::ToString(document); }

QelAppServerHttpMessage SendDelete(const QelString& resource, const int& id) {
    // Unlike ResourcePath, the id is not checked, so 0 still becomes a key, as kDeletesAnyId
    // needs.
    return Send(QelServerHttpMethod::DELETE, QelAppServerHttpMessage::PathWithKey(resource, QelString(std::to_wstring(id))),
                QelString());
}

QelError ParseChangeAnswer(const QelString& answer, QelJsonDocument& document) {
    QelJsonParse(document, answer);
    // The parse's own outcome is not looked at; only the IsObject test rejects an answer that gave
    // no object.
    if (!document.IsObject() || QelValueJson::HasServerError(document, false)) return QelError(1, answer);
    return QelError(0);
}

QelError ApplyDeleteAnswer(const QelAppServerHttpMessage& message, int& id) {
    QelJsonDocument document;
    const QelError result = ParseChangeAnswer(message.GetResponse(), document);
    // On failure the caller's id stays as passed, so Delete writes the old id back.
    if (!result.IsError()) id = -1;
    return result;
}

}  // namespace QelCatalogRequests
}  // namespace quelmarin

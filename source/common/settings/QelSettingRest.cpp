// The setting's requests to the web service's "settings" resource.

#include <sstream>

#include "common/files/QelDebugLog.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/settings/QelSetting.h"

namespace quelmarin {

QelAppServerHttpMessage QelSetting::RequestGet(int id, const QelString& product) {
    QelString path = PluralKey();
    if (id > 0) {
        path += L"/";
        path += QelStringUtil::ToString(id);
    } else if (!product.empty()) {
        // Encoded, so that a product text cannot add parameters or change the path.
        path += L"?product=";
        path += QelAppServerHttpMessage::EncodePathSegment(product);
    }
    if (QelDebugLog::IsDebugMode()) QelDebugLog::WriteLine(QelString(L"- HTTP GET - ") + path);

    QelAppServerHttpMessage message(QelServerHttpMethod::GET, path, QelString(), QelServerHttpContentType::JSON);
    // A failed request leaves an empty answer, which the readers take as
    // "nothing there".
    std::ostringstream ignored;
    message.Send(false, ignored);
    return message;
}

QelSettingList QelSetting::FetchAll() { return FetchForProduct(QelString()); }

QelSettingList QelSetting::FetchForProduct(const QelString& product) {
    const QelAppServerHttpMessage message = RequestGet(-1, product);
    return ParseList(message.GetResponse(), PluralKey());
}

QelSetting QelSetting::FetchOne(int id) {
    const QelAppServerHttpMessage message = RequestGet(id, QelString());
    return QelSetting(message.GetResponse(), SingularKey());
}

}  // namespace quelmarin

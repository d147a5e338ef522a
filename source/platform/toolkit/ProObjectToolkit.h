#pragma once
// The object layer of the toolkit that the launcher uses for the message area:
// the current session, reference-counting handles, wide strings and string
// sequences, and the exception type the layer throws. It is a thin C++ layer
// over the C functions of ProToolkit.h.

#include "platform/toolkit/ProToolkit.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Base of every exception the object layer throws.
class xthrowable : public std::exception {
public:
    explicit xthrowable(std::string description) : description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// Reference-counting handle to a toolkit object; copies share the object.
template <class T>
class xrchandle {
public:
    xrchandle() = default;
    explicit xrchandle(std::shared_ptr<T> object) : object_(std::move(object)) {}
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    T* get() const { return object_.get(); }
    explicit operator bool() const { return static_cast<bool>(object_); }

private:
    std::shared_ptr<T> object_;
};

class xstring {
public:
    xstring() = default;
    xstring(const wchar_t* text) : text_(text ? text : L"") {}
    xstring(std::wstring text) : text_(std::move(text)) {}
    const std::wstring& str() const { return text_; }
    const wchar_t* c_str() const { return text_.c_str(); }

private:
    std::wstring text_;
};

class xstringsequence {
public:
    static xrchandle<xstringsequence> create() {
        return xrchandle<xstringsequence>(std::make_shared<xstringsequence>());
    }
    void append(const xstring& text) { items_.push_back(text); }
    int getarraysize() const { return static_cast<int>(items_.size()); }
    const xstring& get(int index) const { return items_.at(static_cast<size_t>(index)); }

private:
    std::vector<xstring> items_;
};
typedef xrchandle<xstringsequence> xstringsequence_ptr;

class pfcSession {
public:
    // Longest message file name the session accepts.
    static constexpr size_t MaxMessageFileLength = 39;

    // One message-area line from the message file's entry "key", with the
    // texts as its arguments. Throws xthrowable when the file name is too
    // long, when there are more texts than the toolkit passes on, or when the
    // host refuses the line.
    void UIDisplayMessage(const std::string& message_file, const std::string& key,
                          const xstringsequence_ptr& texts) const {
        if (message_file.size() > MaxMessageFileLength) {
            throw xthrowable("message file name too long: " + message_file);
        }
        std::vector<const wchar_t*> arguments;
        if (texts) {
            if (texts->getarraysize() > PRO_MESSAGE_MAX_TEXTS) {
                throw xthrowable("too many message texts");
            }
            for (int i = 0; i < texts->getarraysize(); ++i) {
                arguments.push_back(texts->get(i).c_str());
            }
        }
        const ProError status =
            ProMessageDisplayTexts(message_file.c_str(), key.c_str(),
                                   arguments.empty() ? nullptr : arguments.data(),
                                   static_cast<int>(arguments.size()));
        if (status != PRO_TK_NO_ERROR) {
            throw xthrowable("message display failed with " + std::to_string(status));
        }
    }
};
typedef xrchandle<pfcSession> pfcSession_ptr;

// The session of the running host.
inline pfcSession_ptr pfcGetCurrentSession() {
    return pfcSession_ptr(std::make_shared<pfcSession>());
}

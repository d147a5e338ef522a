#pragma once
// The program's JSON documents: RapidJSON over wide characters.
//
// Include this header instead of any RapidJSON header, and before them. It
// installs the program's RAPIDJSON_ASSERT, and every unit must see the same
// one (RapidJSON is header-only, so two definitions would be two different
// programs).
//
// A failed RapidJSON precondition (GetString on a number, PushBack on an
// object, ...) throws QelJsonError instead of aborting the host process. The
// one exception is the look-up of a missing member with operator[] on an
// object: it reads as null, which readers rely on ("doc[L"x"].IsNull()").
// Code should still check a value's type before it reads it; the throw is a
// last line of defence, not a way to report bad input.

#if defined(RAPIDJSON_RAPIDJSON_H_) && !defined(QEL_JSON_ASSERT_INSTALLED)
#error "Include common/files/QelJson.h before any RapidJSON header"
#endif

#include <cstddef>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "common/files/QelTextLimits.h"

namespace quelmarin {

// A RapidJSON precondition that did not hold.
class QelJsonError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Called by RAPIDJSON_ASSERT when its condition is false. Throws QelJsonError,
// except for the literal "false" of a missing-member look-up, which returns.
void QelJsonAssertFailed(const char* condition);

}  // namespace quelmarin

#ifndef QEL_JSON_ASSERT_INSTALLED
#define QEL_JSON_ASSERT_INSTALLED 1
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : ::quelmarin::QelJsonAssertFailed(#x))
#define RAPIDJSON_HAS_STDSTRING 1
#endif

#include <cstdlib>

#include <rapidjson/allocators.h>
#include <rapidjson/internal/stack.h>

// RapidJSON's work stacks (parser, document builder, writers, string
// buffers) start without memory and compare "top + n > end" on a null top
// before the first allocation, which is undefined behaviour and is reported
// by the undefined-behaviour sanitizer on every parse. This stack has the same
// interface and does its bookkeeping in sizes, so no pointer arithmetic ever
// starts from null. It replaces the stack for the default allocator that
// every RapidJSON type here uses; it must be seen before any RapidJSON type is
// used, which the include order above guarantees.
RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

template <>
class Stack<CrtAllocator> {
public:
    Stack(CrtAllocator* allocator, size_t stackCapacity)
        : allocator_(allocator), initialCapacity_(stackCapacity) {}
    Stack(Stack&& rhs) noexcept { Swap(rhs); }
    Stack& operator=(Stack&& rhs) noexcept {
        if (&rhs != this) {
            Stack emptied(nullptr, 0);
            Swap(emptied);
            Swap(rhs);
        }
        return *this;
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    ~Stack() {
        std::free(stack_);
        delete ownAllocator_;
    }

    void Swap(Stack& rhs) noexcept {
        internal::Swap(allocator_, rhs.allocator_);
        internal::Swap(ownAllocator_, rhs.ownAllocator_);
        internal::Swap(stack_, rhs.stack_);
        internal::Swap(size_, rhs.size_);
        internal::Swap(capacity_, rhs.capacity_);
        internal::Swap(initialCapacity_, rhs.initialCapacity_);
    }

    void Clear() { size_ = 0; }
    void ShrinkToFit() {
        if (size_ == 0) {
            std::free(stack_);
            stack_ = nullptr;
            capacity_ = 0;
        } else {
            Resize(size_);
        }
    }

    template <typename T>
    void Reserve(size_t count = 1) {
        if (capacity_ - size_ < sizeof(T) * count) Expand(sizeof(T) * count);
    }
    template <typename T>
    T* Push(size_t count = 1) {
        Reserve<T>(count);
        return PushUnsafe<T>(count);
    }
    template <typename T>
    T* PushUnsafe(size_t count = 1) {
        RAPIDJSON_ASSERT(capacity_ - size_ >= sizeof(T) * count);
        T* top = reinterpret_cast<T*>(stack_ + size_);
        size_ += sizeof(T) * count;
        return top;
    }
    template <typename T>
    T* Pop(size_t count) {
        RAPIDJSON_ASSERT(size_ >= sizeof(T) * count);
        size_ -= sizeof(T) * count;
        return reinterpret_cast<T*>(stack_ + size_);
    }
    template <typename T>
    T* Top() {
        RAPIDJSON_ASSERT(size_ >= sizeof(T));
        return reinterpret_cast<T*>(stack_ + size_ - sizeof(T));
    }
    template <typename T>
    const T* Top() const {
        RAPIDJSON_ASSERT(size_ >= sizeof(T));
        return reinterpret_cast<const T*>(stack_ + size_ - sizeof(T));
    }
    template <typename T>
    T* End() { return reinterpret_cast<T*>(stack_ + size_); }
    template <typename T>
    const T* End() const { return reinterpret_cast<const T*>(stack_ + size_); }
    template <typename T>
    T* Bottom() { return reinterpret_cast<T*>(stack_); }
    template <typename T>
    const T* Bottom() const { return reinterpret_cast<const T*>(stack_); }

    bool HasAllocator() const { return allocator_ != nullptr; }
    CrtAllocator& GetAllocator() {
        RAPIDJSON_ASSERT(allocator_);
        return *allocator_;
    }
    bool Empty() const { return size_ == 0; }
    size_t GetSize() const { return size_; }
    size_t GetCapacity() const { return capacity_; }

private:
    void Expand(size_t bytes) {
        if (allocator_ == nullptr) ownAllocator_ = allocator_ = new CrtAllocator();
        size_t capacity = stack_ == nullptr ? initialCapacity_ : capacity_ + (capacity_ + 1) / 2;
        if (capacity < size_ + bytes) capacity = size_ + bytes;
        Resize(capacity);
    }
    void Resize(size_t capacity) {
        void* grown = std::realloc(stack_, capacity);
        if (grown == nullptr && capacity != 0) throw std::bad_alloc();
        stack_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }

    CrtAllocator* allocator_ = nullptr;
    CrtAllocator* ownAllocator_ = nullptr;
    char* stack_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t initialCapacity_ = 0;
};

}  // namespace internal
RAPIDJSON_NAMESPACE_END

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace quelmarin {

static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per wchar_t here");

// Wide text holds whole code points, so the documents are UTF-32 over wchar_t.
using QelJsonEncoding = rapidjson::UTF32<wchar_t>;
using QelJsonDocument = rapidjson::GenericDocument<QelJsonEncoding>;
using QelJsonValue = rapidjson::GenericValue<QelJsonEncoding>;
using QelJsonAllocator = QelJsonDocument::AllocatorType;
using QelJsonStringBuffer = rapidjson::GenericStringBuffer<QelJsonEncoding>;
using QelJsonSizeType = rapidjson::SizeType;

// Narrow documents for code that speaks UTF-8 throughout (analytics messages).
using QelJsonUtf8Document = rapidjson::Document;
using QelJsonUtf8Value = rapidjson::Value;

// Parses wide text into the document (default flags). Returns false, with
// the document null, when the text is not one valid JSON value or nests its
// arrays and objects deeper than QEL_MAX_NESTING_DEPTH; errorText (when given)
// then reads "offset N: reason". The text ends at its first NUL character:
// what follows is not read (a NUL inside a value leaves the value unfinished).
bool QelJsonParse(QelJsonDocument& document, const std::wstring& text,
                  std::wstring* errorText = nullptr);
// The same for UTF-8 text; the strings of the document are decoded as
// QelJsonDecodeUtf8 decodes them.
bool QelJsonParseUtf8(QelJsonDocument& document, const std::string& utf8,
                      std::wstring* errorText = nullptr);
bool QelJsonParseUtf8(QelJsonDocument& document, const char* utf8, std::size_t size,
                      std::wstring* errorText = nullptr);
// The same for the next `size` bytes of an open file, read as they are
// parsed (up to the first NUL byte): false (document null) also when they are
// not valid UTF-8.
bool QelJsonParseUtf8File(QelJsonDocument& document, std::FILE* file, std::size_t size);

// Takes one element of a list that is read without its document; the value
// lives only for the call.
using QelJsonElementFunction = std::function<void(const QelJsonValue& element)>;

// The same, but one list of the text is not built: when the text is an
// object whose first member named listName is an array, that member is an
// empty array in the document and listSize receives the number of its
// elements (0 otherwise). The whole text is checked all the same.
bool QelJsonParseUtf8FileHead(QelJsonDocument& head, std::FILE* file, std::size_t size,
                              const std::wstring& listName, std::size_t& listSize);
// Parses the text from the file's position up to the end of that list, for a
// text QelJsonParseUtf8FileHead has accepted, and hands each element of the
// list, in order, to `element`: each one is built alone and dropped after the
// call, so the list never exists whole.
void QelJsonReadListUtf8File(std::FILE* file, const std::wstring& listName,
                             const QelJsonElementFunction& element);

// Appends UTF-8 bytes to wide text: every valid UTF-8 sequence becomes its
// code point; a byte that does not begin a valid sequence becomes the one
// character of that byte's value, so no byte of a file is lost.
void QelJsonDecodeUtf8(const char* data, std::size_t size, std::wstring& out);

// Compact JSON text (no blanks or line breaks between tokens). A double that
// is not a number or is infinite is written as null, so the text always parses.
std::wstring QelJsonWrite(const QelJsonValue& value);
// The compact text as UTF-8 (invalid code points become U+FFFD).
std::string QelJsonWriteUtf8(const QelJsonValue& value);
// Indented text: every member and element on a line of its own, "\n" between
// lines, indentCount copies of indentChar per level, no line end at the end.
// indentChar must be ' ', '\t', '\n' or '\r'; any other gives false.
bool QelJsonWritePretty(const QelJsonValue& value, char indentChar, unsigned indentCount,
                        std::wstring& text);

}  // namespace quelmarin

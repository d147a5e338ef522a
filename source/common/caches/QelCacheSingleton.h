#pragma once
// The process-wide single object of a final cache class, created on first use
// and deleted only by FreeInstance:
//     class QelModelUnitGlobal : public QelAppServerCacheGlobal<QelModelUnit>,
//                                public QelCacheSingleton<QelModelUnitGlobal> { ... };
// The final class needs a public constructor without arguments.
//
// Everything runs on the host's one thread; nothing is locked.

namespace quelmarin {

template <class Final>
class QelCacheSingleton {
public:
    // The single object; created (and so filled) on the first call. When the
    // construction throws, nothing is kept and the next call tries again.
    static Final* Instance() {
        if (s_instance == nullptr) {
            // The pointer is stored only once the object is whole.
            Final* created = new Final();
            s_instance = created;
        }
        return s_instance;
    }

    // Deletes the object when there is one; the next Instance makes a new one.
    static void FreeInstance() {
        // Emptied first, so nothing reached from the destructor can see a
        // half-destroyed object.
        Final* object = s_instance;
        s_instance = nullptr;
        delete object;
    }

    // Whether the object exists, without creating it.
    static bool HasInstance() { return s_instance != nullptr; }

protected:
    QelCacheSingleton() = default;
    ~QelCacheSingleton() = default;

private:
    static Final* s_instance;
};

template <class Final>
Final* QelCacheSingleton<Final>::s_instance = nullptr;

}  // namespace quelmarin

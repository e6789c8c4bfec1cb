#pragma once
// An owning pointer to a GObject: one reference, released when the pointer goes away.

#include <glib-object.h>

#include <utility>

namespace ormel::host::gtk {

template <typename T>
class gobject_ptr {
public:
    gobject_ptr() = default;
    gobject_ptr(const gobject_ptr& other) : m_ptr(other.m_ptr) {
        if (m_ptr) g_object_ref(m_ptr);
    }
    gobject_ptr(gobject_ptr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    gobject_ptr& operator=(gobject_ptr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~gobject_ptr() {
        if (m_ptr) g_object_unref(m_ptr);
    }

    /// Takes over a reference the caller owns (a "transfer full" return value). A floating
    /// reference is sunk, so that the pointer owns a real one.
    [[nodiscard]] static gobject_ptr adopt(T* ptr) {
        gobject_ptr p;
        if (ptr && g_object_is_floating(ptr)) g_object_ref_sink(ptr);
        p.m_ptr = ptr;
        return p;
    }
    /// Adds a reference of its own to an object the caller does not own ("transfer none").
    [[nodiscard]] static gobject_ptr ref(T* ptr) {
        gobject_ptr p;
        p.m_ptr = ptr ? static_cast<T*>(g_object_ref_sink(ptr)) : nullptr;
        return p;
    }

    [[nodiscard]] T* get() const { return m_ptr; }
    /// Hands the reference to the caller.
    [[nodiscard]] T* release() { return std::exchange(m_ptr, nullptr); }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

}  // namespace ormel::host::gtk

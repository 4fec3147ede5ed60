// Owning holders for GLib and GObject allocations kept beyond one scope (members, captures).
// Within one scope, g_autoptr / g_autofree are used directly.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kelto {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

/// A strong reference to a GObject of type T, released when the holder goes.
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

/// Takes a new reference to `object` (for borrowed pointers that must outlive the call).
template <class T>
GRef<T> retain(T* object) {
  return GRef<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace kelto

#pragma once

namespace quelmarin {

// How deep a JSON or XML text that comes from outside (a web-service answer,
// a file on disk) may nest its arrays, objects or elements. Readers and
// writers of such documents recurse once per level; a deeper text is refused
// as malformed before anything recurses over it.
constexpr unsigned QEL_MAX_NESTING_DEPTH = 512;

}  // namespace quelmarin

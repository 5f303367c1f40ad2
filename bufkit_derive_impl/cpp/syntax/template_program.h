// The program that a template runs when it is emitted (syntax/quote.cpp), as its compiler writes it once,
// when the template is made (syntax/template_compiler.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bk {
namespace template_program {

// The program: a sequence of operations, each an opcode followed by its operands.
enum Op : std::uint32_t {
  kRun = 0,        // first, count: copy template tokens (groups only whole, and only those without placeholders)
  kOpen = 1,       // token: open a group with that template token's delimiter
  kClose = 2,      // close the innermost open group
  kHole = 3,       // slot: the bound sequence (or, inside a repetition, the current element)
  kRepeat = 4,     // separator token (0 for none), body length, slot count, slots...; then the body's operations
  kMarkedRun = 5,  // first, count: as kRun, for a run that holds marked tokens (below)
};

// Marks of template tokens. An own name is told from a field, method or path segment of the same spelling
// by the two entries emitted before it; where those are bound tokens, the emit looks at them.
constexpr std::uint8_t kOwn = 1;       // an own name
constexpr std::uint8_t kMaybeOwn = 2;  // an own name unless the bound tokens before it end in `.` or `::`
constexpr unsigned kRenameShift = 2;   // above: 1 + the index of the renamable name, or 0

constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

}  // namespace template_program
}  // namespace bk

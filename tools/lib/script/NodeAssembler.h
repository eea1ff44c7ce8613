#pragma once
// A small text form of script node lists, shared by the tests and makegame.
//
// One node per line; `#` starts a comment; `name:` defines a jump label.
//   const <type> <value>    category 1: a constant; <type> is a type number
//                           or int, float, bool, vector, string, function,
//                           object, message, model, data, text, sound;
//                           float values are written as decimals
//   kw <id|name> [@label|distance]
//                           category 2: a keyword; jump keywords take a label
//                           (or a distance in nodes)
//   func <id>               category 3: a script function
//   field <id>              category 4: a field
//   local <type> <offset>   category 5; local1/local2/local3 for arrays (6-8)
//   var <type> <offset>     category 20; var1/var2/var3 for arrays (21-23)
//   text <key> <index>      category 24
//   dims <offset>           category 25
//   event <type>            category 26
//   call <id>               category 27; args (16) ends the argument list
//   def <id> ... enddef     categories 28 and 29
//   node <category> <param> <value>   any raw node
//   end                     category 31 (added after the last line when missing)
// Keyword names: skip, resume, dot, timer, timerstart, return, push, take,
// read, drop, stop, returntrack, assign, addassign, subassign, inc, dec,
// mulassign, divassign, not, neg, eq, ge, le, gt, lt, ne, sub, add, mul, div,
// or, and, xor, shl, shr, complement, objeq, jump, andthen, orelse, jf, jt,
// falsejump, vassign, vsub, vadd, vscale, vdiv, vneg, veq, vne, nvscale,
// msgassign, textassign, textadvance, wordassign.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scripttools {

// A node as files hold it (8 bytes, little-endian).
struct AsmNode {
    int32_t value = 0;
    int16_t param = 0;
    uint8_t flags = 0;
    uint8_t category = 0;
};
static_assert(sizeof(AsmNode) == 8);

struct AsmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Assembles the text; throws AsmError naming the line on a mistake.
std::vector<AsmNode> Assemble(std::string_view text);
// The nodes as the bytes of a node block.
std::vector<uint8_t> NodeBytes(const std::vector<AsmNode>& nodes);

}  // namespace scripttools

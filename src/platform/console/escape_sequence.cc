/*
 * Maps the byte sequences that terminals send for special keys to named keys. One constant table
 * serves both uses: lookup of a sequence that has been read, and the full list for a back end that
 * registers them. Several sequences may give the same key, as the cursor-key modes differ.
 */
#include "platform/console/escape_sequence.h"

#include <iterator>

namespace platform {
namespace {

// Sequences that terminals send for keys, in both cursor-key modes, for terminals whose
// terminfo entry does not list them all.
// clang-format off
constexpr KnownSequence Known[] = {
    {"\033[A", NamedKey::Up},        {"\033OA", NamedKey::Up},
    {"\033[B", NamedKey::Down},      {"\033OB", NamedKey::Down},
    {"\033[C", NamedKey::Right},     {"\033OC", NamedKey::Right},
    {"\033[D", NamedKey::Left},      {"\033OD", NamedKey::Left},
    {"\033[5~", NamedKey::PageUp},   {"\033[6~", NamedKey::PageDown},
    {"\033[H", NamedKey::Home},      {"\033OH", NamedKey::Home},
    {"\033[1~", NamedKey::Home},     {"\033[7~", NamedKey::Home},
    {"\033[F", NamedKey::End},       {"\033OF", NamedKey::End},
    {"\033[4~", NamedKey::End},      {"\033[8~", NamedKey::End},
    {"\033[2~", NamedKey::Insert},   {"\033[3~", NamedKey::Delete},
    {"\033[Z", NamedKey::BackTab},   {"\033OM", NamedKey::Enter},
    {"\033OP", NamedKey::F1},        {"\033OQ", NamedKey::F2},
    {"\033OR", NamedKey::F3},        {"\033OS", NamedKey::F4},
    {"\033[11~", NamedKey::F1},      {"\033[12~", NamedKey::F2},
    {"\033[13~", NamedKey::F3},      {"\033[14~", NamedKey::F4},
    {"\033[15~", NamedKey::F5},      {"\033[17~", NamedKey::F6},
    {"\033[18~", NamedKey::F7},      {"\033[19~", NamedKey::F8},
    {"\033[20~", NamedKey::F9},      {"\033[21~", NamedKey::F10},
    {"\033[23~", NamedKey::F11},     {"\033[24~", NamedKey::F12},
    {"\033[[A", NamedKey::F1},       {"\033[[B", NamedKey::F2},
    {"\033[[C", NamedKey::F3},       {"\033[[D", NamedKey::F4},
    {"\033[[E", NamedKey::F5},
};
// clang-format on

}  // namespace

// The table keeps the leading Esc but the argument comes without it, so each entry is compared
// from its second byte: "[5~" matches "\033[5~" and gives PageUp. The whole sequence must match; a
// mere beginning such as "[5" gives Other, as does an empty one.
NamedKey KeyForSequence(std::string_view sequence) {
  for (const KnownSequence& known : Known)
    if (std::string_view(known.Bytes + 1) == sequence) return known.Key;
  return NamedKey::Other;
}

// The span points into the constant table, so it stays valid for the whole run.
std::span<const KnownSequence> KnownSequences() { return {std::begin(Known), std::end(Known)}; }

}  // namespace platform

#include "platform/scene/yaml_parts.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cb {

namespace {

constexpr size_t kMaxParts = 8;
constexpr size_t kMinPartBytes = 8 * 1024;  // smaller files are not worth a thread

struct Line {
  size_t begin = 0, end = 0;  // end: at the '\n' or the end of the text
  size_t indent = 0;
  bool content = false;  // neither blank nor a comment
};

// A top-level key as the cutting understands it: a plain name, a colon, then nothing or a space.
bool IsTopKey(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) != 0 || s[i] == '_')) ++i;
  return i > 0 && i < s.size() && s[i] == ':' && (i + 1 == s.size() || s[i + 1] == ' ');
}

// Nothing but an optional comment after the colon: the key's value is the block below it.
bool OpensBlock(std::string_view s) {
  const size_t colon = s.find(':');
  const size_t rest = s.find_first_not_of(' ', colon + 1);
  return rest == std::string_view::npos || s[rest] == '#';
}

bool IsItem(std::string_view s, size_t indent) {
  return s.size() > indent && s[indent] == '-' && (s.size() == indent + 1 || s[indent + 1] == ' ');
}

// The names after '&' (anchors) or '*' (aliases) in `s`. Taken from the raw text, quotes and
// comments included, so a few may be no anchors at all: that costs a part an item it did not need,
// never a wrong tree.
void Names(std::string_view s, char sigil, std::vector<std::string_view>& out) {
  for (size_t at = s.find(sigil); at != std::string_view::npos; at = s.find(sigil, at + 1)) {
    size_t end = at + 1;
    while (end < s.size() && std::string_view(" \n,[]{}").find(s[end]) == std::string_view::npos)
      ++end;
    if (end > at + 1) out.push_back(s.substr(at + 1, end - at - 1));
  }
}

bool Has(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An item of a top-level list: the lines [firstLine, endLine).
struct Item {
  size_t firstLine = 0, endLine = 0;
  size_t indent = 0;
  std::vector<std::string_view> anchors, aliases;
};

struct Part {
  size_t firstLine = 0, endLine = 0;
  bool opensSection = false;    // starts with the top-level key's own line
  size_t firstItem = 0;         // the index of its first item (continuation parts)
  std::vector<size_t> carried;  // earlier items whose anchors it needs, put before its own
  std::string text;
  YAML::Node node;
  bool ok = false;
};

struct Cutter {
  std::string_view text;
  std::vector<Line> lines;
  std::vector<Item> items;
  std::vector<std::pair<std::string_view, size_t>> fixedAnchors;  // outside items: name, line
  std::vector<Part> parts;

  std::string_view LineText(size_t i) const {
    return text.substr(lines[i].begin, lines[i].end - lines[i].begin);
  }
  size_t Begin(size_t line) const { return line < lines.size() ? lines[line].begin : text.size(); }
  std::string_view Range(size_t first, size_t end) const {
    return text.substr(Begin(first), Begin(end) - Begin(first));
  }

  // The lines of the text, false when something in it is outside what the cutting is sure of.
  bool SplitLines() {
    if (text.find_first_of(std::string_view("\t\r\0", 3)) != std::string_view::npos) return false;
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80) return false;  // a BOM
    for (size_t begin = 0; begin <= text.size();) {
      size_t end = text.find('\n', begin);
      if (end == std::string_view::npos) end = text.size();
      Line line{begin, end, 0, false};
      const std::string_view s = text.substr(begin, end - begin);
      const size_t first = s.find_first_not_of(' ');
      if (first != std::string_view::npos && s[first] != '#') {
        line.indent = first;
        line.content = true;
      }
      lines.push_back(line);
      begin = end + 1;
    }
    return true;
  }

  void AddItem(size_t first, size_t end, size_t indent) {
    Item item{first, end, indent, {}, {}};
    const std::string_view s = Range(first, end);
    Names(s, '&', item.anchors);
    Names(s, '*', item.aliases);
    items.push_back(std::move(item));
  }

  void AddFixed(size_t first, size_t end) {
    std::vector<std::string_view> names;
    for (size_t i = first; i < end; ++i) {
      names.clear();
      Names(LineText(i), '&', names);
      for (std::string_view n : names) fixedAnchors.emplace_back(n, i);
    }
  }

  // Cuts the lines into parts of about `target` bytes; false when the shape is not the simple
  // one. A list's first item goes with its key's line, the rest are cut where a part is full.
  bool Cut(size_t target) {
    size_t i = 0;
    while (i < lines.size() && !lines[i].content) ++i;
    if (i == lines.size()) return false;
    size_t partStart = 0;  // the comments before the first key go with it
    std::vector<std::string_view> keys;
    while (i < lines.size()) {
      const std::string_view header = LineText(i);
      if (lines[i].indent != 0 || !IsTopKey(header)) return false;
      const std::string_view key = header.substr(0, header.find(':'));
      if (Has(keys, key)) return false;  // as given twice
      keys.push_back(key);
      size_t next = i + 1;
      while (next < lines.size() && (!lines[next].content || lines[next].indent != 0)) ++next;
      // The section is lines [i, next); a list below a bare key may be cut at its items.
      size_t first = i + 1;
      while (first < next && !lines[first].content) ++first;
      const bool list =
          OpensBlock(header) && first < next && IsItem(LineText(first), lines[first].indent);
      parts.push_back({partStart, 0, true, 0, {}, {}, {}, false});
      if (!list) {
        AddFixed(i, next);
      } else {
        AddFixed(i, first);
        const size_t indent = lines[first].indent;
        size_t itemStart = first;
        for (size_t k = first + 1; k <= next; ++k) {
          if (k < next && (!lines[k].content || lines[k].indent > indent)) continue;
          if (k < next && (lines[k].indent != indent || !IsItem(LineText(k), indent))) return false;
          AddItem(itemStart, k, indent);
          itemStart = k;
          if (k == next) break;
          if (!parts.back().opensSection && Begin(k) - Begin(parts.back().firstLine) < target)
            continue;
          parts.back().endLine = k;
          parts.push_back({k, 0, false, items.size(), {}, {}, {}, false});
        }
      }
      parts.back().endLine = next;
      partStart = next;
      i = next;
    }
    return true;
  }

  // The earlier items a continuation part needs for its aliases (and theirs, in turn): every item
  // before it that defines one of the names, so that each alias still finds the latest anchor of
  // its name. False when a name is also defined outside the lists' items.
  bool Carry(Part& part) const {
    std::vector<std::string_view> needed;
    for (const Item& item : items)
      if (item.firstLine >= part.firstLine && item.firstLine < part.endLine)
        needed.insert(needed.end(), item.aliases.begin(), item.aliases.end());
    std::vector<bool> taken(part.firstItem, false);
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t k = 0; k < part.firstItem; ++k) {
        if (taken[k]) continue;
        const Item& item = items[k];
        if (std::none_of(item.anchors.begin(), item.anchors.end(),
                         [&](std::string_view n) { return Has(needed, n); }))
          continue;
        if (item.indent != items[part.firstItem].indent) return false;
        taken[k] = grew = true;
        needed.insert(needed.end(), item.aliases.begin(), item.aliases.end());
      }
    }
    for (const auto& [name, line] : fixedAnchors)
      if (line < part.firstLine && Has(needed, name)) return false;
    for (size_t k = 0; k < part.firstItem; ++k)
      if (taken[k]) part.carried.push_back(k);
    return true;
  }

  void Load(Part& part) const {
    size_t line = 0;  // every line before the part is a newline or a carried item's own line
    for (size_t k : part.carried) {
      part.text.append(items[k].firstLine - line, '\n');
      part.text.append(Range(items[k].firstLine, items[k].endLine));
      line = items[k].endLine;
    }
    part.text.append(part.firstLine - line, '\n');
    part.text.append(Range(part.firstLine, part.endLine));
    try {
      part.node = YAML::Load(part.text);
      part.ok = part.opensSection
                    ? part.node.IsMap() && part.node.size() == 1
                    : part.node.IsSequence() && part.node.size() > part.carried.size();
    } catch (const std::exception&) {
      part.ok = false;
    }
  }
};

}  // namespace

bool LoadYamlInParts(std::string_view text, std::vector<YamlEntry>& entries, size_t parts) {
  if (parts == 0) {
    if (text.size() < 2 * kMinPartBytes) return false;
    parts = std::min<size_t>(std::thread::hardware_concurrency(), text.size() / kMinPartBytes);
  }
  parts = std::min(parts, kMaxParts);
  if (parts < 2) return false;
  Cutter cutter{text, {}, {}, {}, {}};
  if (!cutter.SplitLines() || !cutter.Cut(text.size() / parts)) return false;
  std::vector<Part>& cut = cutter.parts;
  if (cut.size() < 2) return false;
  for (Part& part : cut)
    if (!part.opensSection && !cutter.Carry(part)) return false;

  std::vector<std::thread> threads;
  threads.reserve(cut.size() - 1);
  size_t started = 1;
  try {
    for (; started < cut.size(); ++started)
      threads.emplace_back([&cutter, &cut, started] { cutter.Load(cut[started]); });
  } catch (const std::system_error&) {
    // No more threads to be had: this one reads the parts left.
  }
  for (size_t k = started; k < cut.size(); ++k) cutter.Load(cut[k]);
  cutter.Load(cut[0]);
  for (std::thread& t : threads) t.join();
  if (!std::all_of(cut.begin(), cut.end(), [](const Part& p) { return p.ok; })) return false;

  std::vector<YamlEntry> read;
  for (const Part& part : cut) {
    if (part.opensSection) {
      const auto kv = *part.node.begin();
      read.push_back({kv.first, kv.second, {}});
      continue;
    }
    if (!read.back().value.IsSequence()) return false;
    size_t index = 0;
    for (const YAML::Node& item : part.node)
      if (index++ >= part.carried.size()) read.back().moreItems.push_back(item);
  }
  entries = std::move(read);
  return true;
}

}  // namespace cb

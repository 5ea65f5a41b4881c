"""A C++ header listing a help file's map numbers, for the build's checks
and for tests that open the topics."""


def _c_string(text):
    out = ['"']
    for byte in text.encode("cp1252"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    out.append('"')
    return "".join(out)


def render(doc, contents, namespace, file_name, source_name):
    rows = sorted((n, t) for t in doc.topics for n in t.numbers)
    lines = [
        f"// Made by tools/helpc from {source_name}: edit that source, not this file.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        f"namespace velmora::help_map::{namespace} {{",
        "",
        "struct Topic {",
        "  std::uint32_t number;",
        "  const char* context;",
        "  const char* title;  // in the help file's code page, as the viewer shows it",
        "};",
        "",
        f"inline constexpr char kFileName[] = {_c_string(file_name)};",
        f"inline constexpr char kContentsContext[] = {_c_string(contents.context)};",
        "",
        "// Every map number of the file, in ascending order.",
        "inline constexpr Topic kTopics[] = {",
    ]
    lines += [f"    {{{n}, {_c_string(t.context)}, {_c_string(t.title)}}}," for n, t in rows]
    if not rows:
        lines.append("    {0xFFFFFFFFu, \"\", \"\"},  // no map numbers")
    lines += ["};", "", f"}}  // namespace velmora::help_map::{namespace}", ""]
    return "\n".join(lines)

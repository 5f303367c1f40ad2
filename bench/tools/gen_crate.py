"""Writes the N-struct crate of the check-cost and expansion-cost benchmarks.

Every flavour holds the same structs (seeded, so every run and every flavour sees the same shapes): one to
twelve fields of scalars, vectors and earlier structs, some fields with `#[shader(align(16))]`, some structs
ending in a runtime-sized array.

Flavours:
  derive    `#[derive(bufkit::ShaderType)]`
  std       `#[derive(Debug, Clone, PartialEq, Default)]`
  expanded  the derive's expansion written out as source, as `bufkit-expand` prints it (`--expand-tool`)
            (`--omit` leaves families of items out of it: see `leave_out`)
  input     the structs alone, as the compiler hands them to the derive (for the generator's benchmark):
            writes DIR/input.rs and no crate

Every written-out expansion is the tool's: this script writes no emitted code of its own, so that the
figures always measure what the derive emits.

Usage: gen_crate.py --flavour F --n N --out DIR --bufkit PATH [--seed S] [--expand-tool BIN] [--omit F,...]
"""

import argparse
import os
import random
import subprocess
import sys

SCALARS = ["f32", "u32", "i32"]
VECTORS = ["Vec2<f32>", "Vec3<f32>", "Vec4<f32>", "Vec2<u32>", "Vec3<i32>", "Vec4<u32>"]


class Field:
    def __init__(self, name, ty, align=None, runtime=False):
        self.name = name
        self.ty = ty
        self.align = align
        self.runtime = runtime


class Struct:
    def __init__(self, name, fields):
        self.name = name
        self.fields = fields

    @property
    def runtime_sized(self):
        return self.fields[-1].runtime


def shapes(n, seed):
    rng = random.Random(seed)
    structs = []
    fixed = []  # names of earlier structs that have a fixed size, usable as field and element types
    for k in range(n):
        count = rng.randint(1, 12)
        runtime = rng.random() < 0.15
        fields = []
        for i in range(count):
            last = i == count - 1
            if last and runtime:
                elem = rng.choice(["f32", "Vec4<f32>", "Vec3<f32>"] + ([rng.choice(fixed)] if fixed else []))
                fields.append(Field("tail", "Vec<%s>" % elem, runtime=True))
                continue
            r = rng.random()
            if r < 0.15 and fixed:
                ty = rng.choice(fixed[-50:])
            elif r < 0.55:
                ty = rng.choice(SCALARS)
            else:
                ty = rng.choice(VECTORS)
            align = 16 if rng.random() < 0.1 else None
            fields.append(Field("f%d" % i, ty, align=align))
        s = Struct("S%d" % k, fields)
        structs.append(s)
        if not s.runtime_sized:
            fixed.append(s.name)
    return structs


def struct_source(s, derives, helper_attrs=True):
    """Without the derive the `shader` helper attribute is unknown to the compiler: written-out flavours
    leave it off."""
    lines = []
    if derives:
        lines.append("#[derive(%s)]" % derives)
    lines.append("pub struct %s {" % s.name)
    for f in s.fields:
        if f.align and helper_attrs:
            lines.append("    #[shader(align(%d))]" % f.align)
        if f.runtime and helper_attrs:
            lines.append("    #[shader(size(runtime))]")
        lines.append("    pub %s: %s," % (f.name, f.ty))
    lines.append("}")
    return "\n".join(lines) + "\n"


PRELUDE = """#![allow(unused, non_snake_case, clippy::all)]
use bufkit::{Vec2, Vec3, Vec4};

"""


OMITTABLE = ("constraints", "align", "where", "metadata", "uniform", "size_fn", "io")


def tokens(text):
    """The words of `bufkit-expand`'s canonical text: string and character literals whole, every delimiter a
    word of its own, everything else as the tool spaced it (joint punctuation stays glued)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif c == '"' or (c == "b" and text.startswith('b"', i)):
            j = text.index('"', i) + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "'" and i + 2 < n and (text[i + 2] == "'" or text[i + 1] == "\\"):
            j = i + 2 if text[i + 2] == "'" else text.index("'", i + 2)
            out.append(text[i:j + 1])
            i = j + 1
        elif c in "()[]{}":
            out.append(c)
            i += 1
        else:
            j = i
            while j < n and not text[j].isspace() and text[j] not in "()[]{}":
                j += 1
            out.append(text[i:j])
            i = j
    return out


def close_of(words, i):
    """The index of the delimiter closing the one at `i`."""
    depth = 0
    for j in range(i, len(words)):
        if words[j] in ("(", "[", "{"):
            depth += 1
        elif words[j] in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced expansion")


def items(words):
    """Splits a token list at its top level into items: each ends at a `;` or at a brace group that is not
    followed by one."""
    out, start, i = [], 0, 0
    while i < len(words):
        w = words[i]
        if w in ("(", "[", "{"):
            j = close_of(words, i)
            if w == "{" and not (j + 1 < len(words) and words[j + 1] == ";"):
                out.append(words[start:j + 1])
                start = i = j + 1
                continue
            i = j + 1
        elif w == ";":
            out.append(words[start:i + 1])
            start = i = i + 1
        else:
            i += 1
    if start < len(words):
        out.append(words[start:])
    return out


def begins(words, text):
    return words[:len(text.split())] == text.split()


# How many items or members `leave_out` took out, by family: a family that was asked for and found nowhere
# means the emitted code changed shape, and the figure would silently measure nothing.
LEFT_OUT = {}


def leave_out(expansion, omit, p="::bufkit::private"):
    """The tool's expansion of one struct with families of items or members left out (still a crate that
    compiles), to see what each one costs at check time: `metadata` replaces the layout computation by a
    literal of the same type."""
    if not omit:
        return expansion

    def out(family, found):
        if found and family in omit:
            LEFT_OUT[family] = LEFT_OUT.get(family, 0) + 1
            return True
        return False

    kept = []
    for item in items(tokens(expansion)):
        if out("constraints", begins(item, "const _ : fn ( ) =")):
            continue
        if out("align", begins(item, "const _ : ( ) =")):
            continue
        trait = item[item.index("for") - 1] if item[0] == "impl" and "for" in item else None
        if out("io", trait in ("WriteInto", "ReadFrom", "CreateFrom")):
            continue
        if trait == "ShaderType":
            body = item.index("{", item.index("for"))
            head = item[:body]
            if out("where", "where" in head):
                head = head[:head.index("where")]
            members = []
            for m in items(item[body + 1:-1]):
                if out("uniform", begins(m, "const UNIFORM_COMPAT_ASSERT")):
                    continue
                if out("size_fn", begins(m, "fn size")):
                    continue
                if out("metadata", begins(m, "const METADATA")):
                    n = item[item.index("StructMetadata") + 2]  # `StructMetadata < Nusize >`
                    value = m.index("{")
                    last = items(m[value + 1:close_of(m, value)])[-1]  # the `Metadata { .. }` expression
                    m = m[:value + 1] + (
                        "let struct_alignment = %(p)s::AlignmentValue::new(16); "
                        "let extra = %(p)s::StructMetadata { offsets: [0; %(n)s], paddings: [0; %(n)s] }; "
                        "let min_size = %(p)s::SizeValue::new(16);" % dict(p=p, n=n)).split() + last + ["}", ";"]
                members.append(m)
            item = head + ["{"] + [w for m in members for w in m] + ["}"]
        kept.append(item)
    return " ".join(w for item in kept for w in item)


def tool_expansions(tool, source_path):
    """Runs the expansion tool; gives {struct name: its ShaderType expansion text}."""
    res = subprocess.run([tool, source_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if res.returncode != 0:
        sys.exit("%s failed (exit %d):\n%s" % (tool, res.returncode, res.stderr.decode(errors="replace")[:4000]))
    lines = res.stdout.decode().split("\n")
    out = {}
    i = 0
    while i < len(lines):
        if lines[i].startswith("== "):
            # `== NAME DERIVE`: the structs here derive ShaderType alone.
            name, derive = lines[i][3:].split()
            if derive == "ShaderType":
                out[name] = lines[i + 1] if i + 1 < len(lines) else ""
            i += 2
        else:
            i += 1
    return out


def write_crate(out, bufkit, source):
    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    with open(os.path.join(out, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "bench-structs"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                '[lib]\npath = "src/lib.rs"\n\n[dependencies]\nbufkit = { path = "%s" }\n\n[workspace]\n'
                % bufkit.replace("\\", "/"))
    with open(os.path.join(out, "src", "lib.rs"), "w") as f:
        f.write(source)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--flavour", required=True, choices=["derive", "std", "expanded", "input"])
    ap.add_argument("--n", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    ap.add_argument("--bufkit", required=True, help="path of the runtime crate")
    ap.add_argument("--expand-tool", help="bufkit-expand, for the expanded flavour")
    ap.add_argument("--omit", default="", help="expanded flavour: comma-separated of " + ", ".join(OMITTABLE))
    a = ap.parse_args()

    omit = [o for o in a.omit.split(",") if o]
    for o in omit:
        if o not in OMITTABLE:
            sys.exit("unknown family to omit: %s" % o)
    structs = shapes(a.n, a.seed)
    if a.flavour == "input":
        os.makedirs(a.out, exist_ok=True)
        with open(os.path.join(a.out, "input.rs"), "w") as f:
            f.write("\n".join(struct_source(s, None) for s in structs))
        return
    if a.flavour == "derive":
        body = "\n".join(struct_source(s, "bufkit::ShaderType") for s in structs)
    elif a.flavour == "std":
        body = "\n".join(struct_source(s, "Debug, Clone, PartialEq, Default", False) for s in structs)
    else:
        if not a.expand_tool:
            sys.exit("the expanded flavour needs --expand-tool")
        tmp = os.path.join(a.out, "derive-input.rs")
        os.makedirs(a.out, exist_ok=True)
        with open(tmp, "w") as f:
            f.write("\n".join(struct_source(s, "ShaderType") for s in structs))
        exp = tool_expansions(a.expand_tool, tmp)
        if not any(t.strip() for t in exp.values()):
            sys.exit("bufkit-expand printed only empty expansions: the derive does not expand yet")
        missing = [s.name for s in structs if s.name not in exp]
        if missing:
            sys.exit("the expansion tool printed no expansion for %d structs (first: %s)" % (len(missing), missing[0]))
        body = "\n".join(struct_source(s, None, False) + leave_out(exp[s.name], omit) + "\n" for s in structs)
        absent = [o for o in omit if not LEFT_OUT.get(o)]
        if absent:
            sys.exit("no %s items in the tool's expansion: the emitted code changed shape; see leave_out"
                     % ", ".join(absent))
    if a.flavour != "std":
        # Fails the build when the derive emits nothing, instead of measuring an empty expansion.
        body += "\nconst _: u64 = <S0 as bufkit::ShaderType>::METADATA.min_size().get();\n"
    write_crate(a.out, os.path.abspath(a.bufkit), PRELUDE + body)


if __name__ == "__main__":
    main()

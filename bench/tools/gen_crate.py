"""Writes the N-struct crate of the check-cost and expansion-cost benchmarks.

Every flavour holds the same structs (seeded, so every run and every flavour sees the same shapes): one to
twelve fields of scalars, vectors and earlier structs, some fields with `#[shader(align(16))]`, some structs
ending in a runtime-sized array.

Flavours:
  derive    `#[derive(bufkit::ShaderType)]`
  std       `#[derive(Debug, Clone, PartialEq, Default)]`
  expanded  the derive's expansion written out as source, as `bufkit-expand` prints it (`--expand-tool`)
  input     the structs alone, as the compiler hands them to the derive (for the generator's benchmark):
            writes DIR/input.rs and no crate
  templated the same items written out by this script from the emitted code's token text, for measuring
            the runtime library's side before the expansion tool works; `expanded` is the real thing

Usage: gen_crate.py --flavour F --n N --out DIR --bufkit PATH [--seed S] [--expand-tool BIN]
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


def templated_items(s, p="::bufkit::private", omit=()):
    """The derive's emitted items for `s`, as source text. `omit` leaves out families of items or members
    (still a crate that compiles), to see what each one costs at check time: `metadata` replaces the
    layout computation by a literal of the same type."""
    fields = s.fields
    n = len(fields)
    rts = s.runtime_sized
    out = []

    def align_term(f):
        if f.align:
            return "%s::AlignmentValue::new(%du64)" % (p, f.align)
        return "<%s as %s::ShaderType>::METADATA.alignment()" % (f.ty, p)

    def size_term(f):
        return "<%s as %s::ShaderSize>::SHADER_SIZE.get()" % (f.ty, p)

    def min_size_term(f):
        return "<%s as %s::ShaderType>::METADATA.min_size().get()" % (f.ty, p)

    # Trait constraints.
    for i, f in enumerate(fields if "constraints" not in omit else []):
        bound = "%s::ShaderType + %s::%s" % (p, p, "RuntimeSizedArray" if (i == n - 1 and rts) else "ShaderSize")
        out.append(
            "const _: fn() = || { #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, "
            "clippy::extra_unused_type_parameters)] fn check() { fn assert_impl<T: ?::core::marker::Sized + %s>() {} "
            "assert_impl::<%s>(); } check(); };" % (bound, f.ty))
    # Align checks.
    for f in fields:
        if f.align and "align" not in omit:
            out.append(
                "const _: () = { #[track_caller] #[allow(clippy::extra_unused_lifetimes)] const fn check() { "
                "let alignment = <%s as %s::ShaderType>::METADATA.alignment().get(); "
                "%s::concat_assert!(alignment <= %du64, \"shader(align) attribute value must be at least \", "
                "alignment, \" (field's type alignment)\") } check(); };" % (f.ty, p, p, f.align))
    # ShaderType.
    where = "".join("%s: %s::ShaderType + %s::ShaderSize, " % (f.ty, p, p) for f in fields[:-1])
    where += "%s: %s::ShaderType," % (fields[-1].ty, p)
    if "where" in omit:
        where = ""
    steps = []
    for i, f in enumerate(fields):
        last = i == n - 1
        if i != 0:
            steps.append(
                "offsets[%dusize] = %s.round_up(offset); let padding = %s.padding_needed_for(offset); "
                "offset += padding; paddings[%dusize] = padding;" % (i, align_term(f), align_term(f), i - 1))
        if not (last and rts):
            steps.append("offset += %s;" % size_term(f))
        if last and not rts:
            steps.append("paddings[%dusize] = struct_alignment.padding_needed_for(offset);" % i)
    checks = []
    for i, f in enumerate(fields):
        checks.append("<%s as %s::ShaderType>::UNIFORM_COMPAT_ASSERT()" % (f.ty, p))
        checks.append(
            "if let ::core::option::Option::Some(min_alignment) = <%s as %s::ShaderType>::METADATA.uniform_min_alignment() { "
            "let offset = <Self as %s::ShaderType>::METADATA.offset(%dusize); "
            "%s::concat_assert!(min_alignment.is_aligned(offset), \"offset of field '\", \"%s\", "
            "\"' must be a multiple of \", min_alignment.get(), \" (current offset: \", offset, \")\") }"
            % (f.ty, p, p, i, p, f.name))
        if i == 0:
            checks.append("()")
        else:
            prev = fields[i - 1]
            checks.append(
                "if let ::core::option::Option::Some(min_alignment) = <%s as %s::ShaderType>::METADATA.uniform_min_alignment() { "
                "let prev_offset = <Self as %s::ShaderType>::METADATA.offset(%dusize - 1); "
                "let offset = <Self as %s::ShaderType>::METADATA.offset(%dusize); "
                "let diff = offset - prev_offset; "
                "let prev_size = <%s as %s::ShaderSize>::SHADER_SIZE.get(); "
                "let prev_size = min_alignment.round_up(prev_size); "
                "%s::concat_assert!(diff >= prev_size, \"offset between fields '\", \"%s\", \"' and '\", \"%s\", "
                "\"' must be at least \", prev_size, \" (currently: \", diff, \")\") }"
                % (prev.ty, p, p, i, p, i, prev.ty, p, p, prev.name, f.name))
    last = fields[-1]
    metadata = (
        "let struct_alignment = %(p)s::AlignmentValue::max([%(aligns)s]); "
        "let extra = { let mut paddings = [0; %(n)dusize]; let mut offsets = [0; %(n)dusize]; let mut offset = 0; "
        "%(steps)s %(p)s::StructMetadata { offsets, paddings } }; "
        "let min_size = { let mut offset = extra.offsets[%(n)dusize - 1]; offset += %(last_min)s; "
        "%(p)s::SizeValue::new(struct_alignment.round_up(offset)) }; ")
    if "metadata" in omit:
        metadata = ("let struct_alignment = %(p)s::AlignmentValue::new(16); "
                    "let extra = %(p)s::StructMetadata { offsets: [0; %(n)dusize], paddings: [0; %(n)dusize] }; "
                    "let min_size = %(p)s::SizeValue::new(16); ")
    uniform = "const UNIFORM_COMPAT_ASSERT: fn() = || %(p)s::consume_zsts([%(checks)s]); "
    if "uniform" in omit:
        uniform = ""
    size_fn = ("fn size(&self) -> ::core::num::NonZeroU64 { let mut offset = Self::METADATA.last_offset(); "
               "offset += %(p)s::ShaderType::size(&self.%(last)s).get(); "
               "%(p)s::SizeValue::new(Self::METADATA.alignment().round_up(offset)).0 } ")
    if "size_fn" in omit:
        size_fn = ""
    out.append((
        "impl %(p)s::ShaderType for %(name)s where %(where)s { "
        "type ExtraMetadata = %(p)s::StructMetadata<%(n)dusize>; "
        "const METADATA: %(p)s::Metadata<Self::ExtraMetadata> = { " + metadata +
        "%(p)s::Metadata { alignment: struct_alignment, has_uniform_min_alignment: true, min_size, is_pod: false, extra, } }; "
        + uniform + size_fn + "}")
        % dict(p=p, name=s.name, where=where, n=n, aligns="".join(align_term(f) + ", " for f in fields),
               steps=" ".join(steps), last_min=min_size_term(last), checks="".join(c + ", " for c in checks),
               last=last.name))
    # I/O.
    meta = "Self: %s::ShaderType<ExtraMetadata = %s::StructMetadata<%dusize>>," % (p, p, n)

    def pad(i):
        return "<Self as %s::ShaderType>::METADATA.padding(%dusize) as ::core::primitive::usize" % (p, i)

    rts_len = ""
    if rts:
        rts_len = ("writer.ctx.rts_array_length = ::core::option::Option::Some(%s::RuntimeSizedArray::len(&self.%s) "
                   "as ::core::primitive::u32);" % (p, last.name))
    w = "".join("%s::WriteInto::write_into(&self.%s, writer); %s::Writer::advance(writer, %s); "
                % (p, f.name, p, pad(i)) for i, f in enumerate(fields))
    r = "".join("%s::ReadFrom::read_from(&mut self.%s, reader); %s::Reader::advance(reader, %s); "
                % (p, f.name, p, pad(i)) for i, f in enumerate(fields))
    c = "".join("let %s = %s::CreateFrom::create_from(reader); %s::Reader::advance(reader, %s); "
                % (f.name, p, p, pad(i)) for i, f in enumerate(fields))
    bounds = lambda trait: "".join("for<'__> %s: %s::%s, " % (f.ty, p, trait) for f in fields)
    if "io" not in omit:
        out.append("impl %s::WriteInto for %s where %s %s { #[inline] fn write_into<B: %s::BufferMut>(&self, "
                   "writer: &mut %s::Writer<B>) { %s %s } }" % (p, s.name, meta, bounds("WriteInto"), p, p, rts_len, w))
        out.append("impl %s::ReadFrom for %s where %s %s { #[inline] fn read_from<B: %s::BufferRef>(&mut self, "
                   "reader: &mut %s::Reader<B>) { %s } }" % (p, s.name, meta, bounds("ReadFrom"), p, p, r))
        out.append("impl %s::CreateFrom for %s where %s %s { #[inline] fn create_from<B: %s::BufferRef>("
                   "reader: &mut %s::Reader<B>) -> Self { %s %s::build_struct!(Self, %s) } }"
                   % (p, s.name, meta, bounds("CreateFrom"), p, p, c, p, ", ".join(f.name for f in fields)))
    # Size.
    if rts:
        out.append(
            "impl %(p)s::CalculateSizeFor for %(name)s where Self: %(p)s::ShaderType<ExtraMetadata = "
            "%(p)s::StructMetadata<%(n)dusize>>, %(ty)s: %(p)s::CalculateSizeFor, { "
            "fn calculate_size_for(nr_of_el: ::core::primitive::u64) -> ::core::num::NonZeroU64 { "
            "let mut offset = <Self as %(p)s::ShaderType>::METADATA.last_offset(); "
            "offset += <%(ty)s as %(p)s::CalculateSizeFor>::calculate_size_for(nr_of_el).get(); "
            "%(p)s::SizeValue::new(<Self as %(p)s::ShaderType>::METADATA.alignment().round_up(offset)).0 } }"
            % dict(p=p, name=s.name, n=n, ty=last.ty))
    else:
        out.append("impl %s::ShaderSize for %s where %s {}"
                   % (p, s.name, "".join("%s: %s::ShaderSize, " % (f.ty, p) for f in fields)))
    return "\n".join(out) + "\n"


def runtime_bench_items():
    """bench/runtime/src/written_out.rs: the items of the run-time benchmark's structs."""
    structs = [
        Struct("Particle", [Field("position", "Vec3<f32>"), Field("mass", "f32"), Field("velocity", "Vec2<f32>"),
                            Field("id", "u32")]),
        Struct("Particles", [Field("time", "f32"), Field("particles", "Vec<Particle>", runtime=True)]),
        Struct("Camera", [Field("view", "Mat4x4<f32>"), Field("proj", "Mat4x4<f32>"), Field("eye", "Vec3<f32>"),
                          Field("time", "f32"), Field("resolution", "Vec2<f32>"), Field("frame", "u32")]),
    ]
    head = ("// The derive's items for the benchmark's structs, written out by bench/tools/gen_crate.py's templates\n"
            "// (`python3 bench/tools/gen_crate.py --print-runtime-items`).\n#![allow(unused)]\n\n"
            "use super::{Camera, Particle, Particles};\nuse bufkit::{Mat4x4, Vec2, Vec3};\n\n")
    return head + "\n".join(templated_items(s) for s in structs)


def tool_expansions(tool, source_path):
    """Runs the expansion tool; gives {struct name: expansion text}."""
    res = subprocess.run([tool, source_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if res.returncode != 0:
        sys.exit("%s failed (exit %d):\n%s" % (tool, res.returncode, res.stderr.decode(errors="replace")[:4000]))
    lines = res.stdout.decode().split("\n")
    out = {}
    i = 0
    while i < len(lines):
        if lines[i].startswith("== "):
            out[lines[i][3:].strip()] = lines[i + 1] if i + 1 < len(lines) else ""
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
    if sys.argv[1:] == ["--print-runtime-items"]:
        sys.stdout.write(runtime_bench_items())
        return
    ap = argparse.ArgumentParser()
    ap.add_argument("--flavour", required=True, choices=["derive", "std", "expanded", "templated", "input"])
    ap.add_argument("--n", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    ap.add_argument("--bufkit", required=True, help="path of the runtime crate")
    ap.add_argument("--expand-tool", help="bufkit-expand, for the expanded flavour")
    ap.add_argument("--omit", default="", help="templated flavour: comma-separated of " + ", ".join(OMITTABLE))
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
    elif a.flavour == "templated":
        body = "\n".join(struct_source(s, None, False) + templated_items(s, omit=omit) for s in structs)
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
        body = "\n".join(struct_source(s, None, False) + exp[s.name] + "\n" for s in structs)
    if a.flavour != "std":
        # Fails the build when the derive emits nothing, instead of measuring an empty expansion.
        body += "\nconst _: u64 = <S0 as bufkit::ShaderType>::METADATA.min_size().get();\n"
    write_crate(a.out, os.path.abspath(a.bufkit), PRELUDE + body)


if __name__ == "__main__":
    main()

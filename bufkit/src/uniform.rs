//! Where a uniform rule broke: the path from the type a uniform buffer was given down to the member whose
//! rule it is (`Scene.lights`), which the rule's message names. The checks take no arguments, so the path is
//! kept beside them while they run, per thread; without std the message names the rule and the field alone.

use crate::assert::{concat_panic, Piece};
use crate::{AlignmentValue, ShaderType, StructMetadata};

/// The most segments of a path a run-time message names; a deeper one names its outermost ones.
#[cfg(feature = "std")]
const RUN_TIME_SEGMENTS: usize = 32;

/// Each segment, and whether it is the type a buffer was given (which starts the path) or a field; and the
/// depth of the path. Nothing in it needs dropping: a thread-local with a destructor would bring the
/// standard library's destructor registration and its abort-on-unwind printing into every build of this
/// crate.
#[cfg(feature = "std")]
struct Path {
    segments: [(&'static str, bool); RUN_TIME_SEGMENTS],
    depth: usize,
}

#[cfg(feature = "std")]
std::thread_local! {
    static PATH: core::cell::RefCell<Path> =
        const { core::cell::RefCell::new(Path { segments: [("", false); RUN_TIME_SEGMENTS], depth: 0 }) };
}

/// Runs the uniform checks of `T` with its segment at the end of the path: the field `field`, or with none the
/// type's own name, which starts the path; it leaves the path when they return or unwind.
///
/// Only the checks of a type that constant evaluation found to break a rule (`UNIFORM_FAULT`) keep the path:
/// a rule breaks inside them and nowhere else, since a struct's fault is the first of its members' and its
/// own, so the path down to it is all there, while a uniform buffer's every write of a type that follows the
/// rules runs checks that fold away to nothing. A rule broken where constant evaluation saw none (by a
/// hand-written type's own check) is reported without the path.
#[inline]
fn within<T: ?Sized + ShaderType>(field: Option<&'static str>) {
    #[cfg(feature = "std")]
    if T::UNIFORM_FAULT.is_some() {
        let root = field.is_none();
        let segment = field.unwrap_or_else(|| short_name(core::any::type_name::<T>()));
        struct Leave;
        impl Drop for Leave {
            fn drop(&mut self) {
                PATH.with(|p| p.borrow_mut().depth -= 1);
            }
        }
        PATH.with(|p| {
            let mut p = p.borrow_mut();
            let depth = p.depth;
            if depth < RUN_TIME_SEGMENTS {
                p.segments[depth] = (segment, root);
            }
            p.depth = depth + 1;
        });
        let _leave = Leave;
        T::UNIFORM_COMPAT_ASSERT();
        return;
    }
    let _ = field;
    T::UNIFORM_COMPAT_ASSERT();
}

/// A named type's name without the path of its module (`Pair<my_crate::Light>` for
/// `my_crate::Pair<my_crate::Light>`); an array, a slice or a tuple as it is.
#[cfg(feature = "std")]
fn short_name(full: &'static str) -> &'static str {
    match full.chars().next() {
        Some(c) if c.is_alphabetic() || c == '_' => {}
        _ => return full,
    }
    // Byte loops, not `find` and `rfind`, whose pattern searchers would be compiled into every build of this
    // crate for a cold message; the delimiters are ASCII.
    let bytes = full.as_bytes();
    let mut head = 0;
    while head < bytes.len() && bytes[head] != b'<' {
        head += 1;
    }
    let mut at = head;
    while at >= 2 {
        if bytes[at - 2] == b':' && bytes[at - 1] == b':' {
            return full.split_at(at).1;
        }
        at -= 1;
    }
    full
}

/// Runs the uniform checks of `T`, the type a uniform buffer was given, as the start of the path.
#[inline]
pub(crate) fn check_root<T: ?Sized + ShaderType>() {
    within::<T>(None);
}

/// Runs the uniform checks of a derived struct's field of type `T`, named `field` on the path. Derived code
/// calls it.
#[doc(hidden)]
#[inline]
pub fn check_uniform_member<T: ?Sized + ShaderType>(field: &'static str) {
    within::<T>(Some(field));
}

/// Panics with a uniform rule's message, followed (with std) by where it broke: ` (in `Scene.lights`)`. A rule
/// of a type's own (`of_member` false: an array's stride, an atomic) broken by the very type a buffer was given
/// needs no such words.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub fn uniform_rule_broken(pieces: &[Piece<'_>], of_member: bool) -> ! {
    #[cfg(feature = "std")]
    {
        let mut at = PATH.with(|p| {
            let p = p.borrow();
            let named = &p.segments[..p.depth.min(RUN_TIME_SEGMENTS)];
            let the_root_alone = matches!(named, [(_, true)]);
            // Pushed piece by piece: `join` and `format!` would be compiled into every build of this crate for
            // a cold message.
            let mut at = alloc::string::String::new();
            if of_member || !the_root_alone {
                for (segment, _) in named {
                    at.push_str(if at.is_empty() { " (in `" } else { "." });
                    at.push_str(segment);
                }
            }
            at
        });
        if !at.is_empty() {
            at.push_str("`)");
            let mut all = pieces.to_vec();
            all.push(Piece::Str(&at));
            concat_panic(&all)
        }
    }
    let _ = of_member;
    concat_panic(pieces)
}

/// Checks at compile time that `T` follows the uniform address space's rules, which
/// [`UniformBuffer`](crate::UniformBuffer) otherwise checks when it is first given a `T`: written once beside a
/// type meant for uniform buffers, a broken rule stops the build with the rule's message.
///
/// ```
/// use bufkit::{ShaderType, Vec4};
///
/// #[derive(ShaderType)]
/// struct Camera {
///     view: [Vec4<f32>; 4],
///     exposure: f32,
/// }
/// const _: () = bufkit::assert_uniform::<Camera>();
/// ```
///
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct Weights {
///     w: [f32; 4], // array stride 4: a uniform buffer's arrays need strides of 16
/// }
/// const _: () = bufkit::assert_uniform::<Weights>();
/// ```
#[inline]
pub const fn assert_uniform<T: ?Sized + ShaderType>() {
    if let Some(fault) = T::UNIFORM_FAULT {
        fault.fail()
    }
}

#[derive(Clone, Copy, Debug)]
enum Rule {
    Stride(u64),
    RuntimeSized,
    Atomic,
    Offset { field: &'static str, required: u64, found: u64 },
    Gap { prev: &'static str, field: &'static str, required: u64, found: u64 },
}

/// The most segments of a path a compile-time fault names; a deeper one names its outermost ones.
const PATH_SEGMENTS: usize = 8;

/// A broken uniform rule as a value, and where it was found: the path from the outermost struct that holds it
/// (`Scene`, `lights`, …), as the run-time message names it; empty for a type's own rule not yet inside a
/// struct.
#[doc(hidden)]
#[derive(Clone, Copy, Debug)]
pub struct UniformFault {
    rule: Rule,
    path: [&'static str; PATH_SEGMENTS],
    len: usize,
}

impl UniformFault {
    const fn of(rule: Rule) -> Self {
        Self { rule, path: [""; PATH_SEGMENTS], len: 0 }
    }

    /// The same fault found in `struct_name`, in its field `field` unless that is empty: the struct's name in
    /// place of the name of the struct the path started at (the field's type).
    const fn within(self, struct_name: &'static str, field: &'static str) -> Self {
        let mut path = [""; PATH_SEGMENTS];
        path[0] = struct_name;
        let mut len = 1;
        if !field.is_empty() {
            path[1] = field;
            len = 2;
        }
        let mut i = 1; // after the inner struct's own name
        while i < self.len && len < PATH_SEGMENTS {
            path[len] = self.path[i];
            len += 1;
            i += 1;
        }
        Self { rule: self.rule, path, len }
    }

    pub(crate) const fn stride(stride: u64) -> Self {
        Self::of(Rule::Stride(stride))
    }

    pub(crate) const fn runtime_sized() -> Self {
        Self::of(Rule::RuntimeSized)
    }

    pub(crate) const fn atomic() -> Self {
        Self::of(Rule::Atomic)
    }

    /// Fails with the rule's message, as the checks at run time word it, and where it was found.
    const fn fail(self) -> ! {
        let mut message = [Piece::Str(""); 32];
        let mut len = 0;
        match self.rule {
            Rule::Stride(stride) => len = push(&mut message, len, &stride_message(stride)),
            Rule::RuntimeSized => len = push(&mut message, len, &[Piece::Str(RUNTIME_SIZED)]),
            Rule::Atomic => len = push(&mut message, len, &[Piece::Str(ATOMIC)]),
            Rule::Offset { field, required, found } => {
                len = push(&mut message, len, &offset_message(field, required, found))
            }
            Rule::Gap { prev, field, required, found } => {
                len = push(&mut message, len, &gap_message(prev, field, required, found))
            }
        }
        if self.len > 0 {
            len = push(&mut message, len, &[Piece::Str(" (in `")]);
            let mut i = 0;
            while i < self.len {
                if i > 0 {
                    len = push(&mut message, len, &[Piece::Str(".")]);
                }
                len = push(&mut message, len, &[Piece::Str(self.path[i])]);
                i += 1;
            }
            len = push(&mut message, len, &[Piece::Str("`)")]);
        }
        concat_panic(message.split_at(len).0)
    }
}

/// Appends `pieces` to `to` after its first `len` pieces; gives the new length.
const fn push<'a>(to: &mut [Piece<'a>; 32], mut len: usize, pieces: &[Piece<'a>]) -> usize {
    let mut i = 0;
    while i < pieces.len() && len < to.len() {
        to[len] = pieces[i];
        len += 1;
        i += 1;
    }
    len
}

// The words of the uniform rules' messages, the same for the checks at run time and in constant evaluation.
pub(crate) const RUNTIME_SIZED: &str = "runtime-sized arrays are not allowed in a uniform buffer";
pub(crate) const ATOMIC: &str = "atomic types are not allowed in a uniform buffer";

pub(crate) const fn stride_message(stride: u64) -> [Piece<'static>; 3] {
    [
        Piece::Str("array stride must be a multiple of 16 in a uniform buffer (current stride: "),
        Piece::Num(stride),
        Piece::Str(")"),
    ]
}

pub(crate) const fn offset_message(field: &str, required: u64, found: u64) -> [Piece<'_>; 7] {
    [
        Piece::Str("offset of field '"),
        Piece::Str(field),
        Piece::Str("' must be a multiple of "),
        Piece::Num(required),
        Piece::Str(" (current offset: "),
        Piece::Num(found),
        Piece::Str(")"),
    ]
}

pub(crate) const fn gap_message<'a>(prev: &'a str, field: &'a str, required: u64, found: u64) -> [Piece<'a>; 9] {
    [
        Piece::Str("offset between fields '"),
        Piece::Str(prev),
        Piece::Str("' and '"),
        Piece::Str(field),
        Piece::Str("' must be at least "),
        Piece::Num(required),
        Piece::Str(" (currently: "),
        Piece::Num(found),
        Piece::Str(")"),
    ]
}

/// What a derived struct's uniform check reads of a field: its name, its type's uniform alignment and size,
/// and the first rule its type breaks.
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct UniformMember {
    name: &'static str,
    min_alignment: Option<AlignmentValue>,
    size: u64,
    fault: Option<UniformFault>,
}

impl UniformMember {
    /// The field `name` of type `T`.
    #[inline]
    pub const fn of<T: ?Sized + ShaderType>(name: &'static str) -> Self {
        // A type without a layout is reported at the field by the struct's layout; it breaks no rule here.
        if !T::METADATA.has_layout() {
            return Self { name, min_alignment: None, size: 0, fault: None };
        }
        Self {
            name,
            min_alignment: T::METADATA.uniform_min_alignment(),
            size: T::METADATA.min_size().get(),
            fault: T::UNIFORM_FAULT,
        }
    }
}

/// The first uniform rule a derived struct breaks, in the order its `UNIFORM_COMPAT_ASSERT` checks them: per
/// field, the field type's own rules, then its offset, then its distance from the field before. A value, so
/// that a struct kept out of uniform buffers builds; [`assert_uniform`] fails with it.
#[doc(hidden)]
pub const fn uniform_layout_fault<const N: usize>(
    layout: &StructMetadata<N>,
    struct_name: &'static str,
    members: &[UniformMember; N],
) -> Option<UniformFault> {
    let mut i = 0;
    while i < N {
        let member = members[i];
        if let Some(fault) = member.fault {
            return Some(if fault.len == 0 {
                // A rule of the field's type itself: at the field.
                UniformFault::of(fault.rule).within(struct_name, member.name)
            } else {
                // One inside the struct the field holds: the path through the field.
                fault.within(struct_name, member.name)
            });
        }
        let offset = layout.offsets[i];
        if let Some(required) = member.min_alignment {
            if !required.is_aligned(offset) {
                let rule = Rule::Offset { field: member.name, required: required.get(), found: offset };
                return Some(UniformFault::of(rule).within(struct_name, ""));
            }
        }
        if i > 0 {
            if let Some(alignment) = members[i - 1].min_alignment {
                let found = offset - layout.offsets[i - 1];
                let required = alignment.round_up(members[i - 1].size);
                if found < required {
                    let rule = Rule::Gap { prev: members[i - 1].name, field: member.name, required, found };
                    return Some(UniformFault::of(rule).within(struct_name, ""));
                }
            }
        }
        i += 1;
    }
    None
}

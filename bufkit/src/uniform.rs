//! Where a uniform rule broke: the path from the type a uniform buffer was given down to the member whose
//! rule it is (`Scene.lights`), which the rule's message names. The checks take no arguments, so the path is
//! kept beside them while they run, per thread; without std the message names the rule and the field alone.

use crate::assert::{concat_panic, Piece};
use crate::ShaderType;

#[cfg(feature = "std")]
std::thread_local! {
    // Each segment, and whether it is the type a buffer was given (which starts the path) or a field.
    static PATH: core::cell::RefCell<alloc::vec::Vec<(&'static str, bool)>> = const { core::cell::RefCell::new(alloc::vec::Vec::new()) };
}

/// Runs `check` with `segment` at the end of the path; it leaves the path when `check` returns or unwinds.
#[inline]
fn within(segment: &'static str, root: bool, check: fn()) {
    #[cfg(feature = "std")]
    {
        struct Leave;
        impl Drop for Leave {
            fn drop(&mut self) {
                PATH.with(|p| p.borrow_mut().pop());
            }
        }
        PATH.with(|p| p.borrow_mut().push((segment, root)));
        let _leave = Leave;
        check();
    }
    #[cfg(not(feature = "std"))]
    {
        let _ = (segment, root);
        check();
    }
}

/// A named type's name without the path of its module (`Pair<my_crate::Light>` for
/// `my_crate::Pair<my_crate::Light>`); an array, a slice or a tuple as it is.
fn short_name(full: &'static str) -> &'static str {
    if !full.starts_with(|c: char| c.is_alphabetic() || c == '_') {
        return full;
    }
    let head = full.find('<').unwrap_or(full.len());
    match full[..head].rfind("::") {
        Some(at) => &full[at + 2..],
        None => full,
    }
}

/// Runs the uniform checks of `T`, the type a uniform buffer was given, as the start of the path.
#[inline]
pub(crate) fn check_root<T: ?Sized + ShaderType>() {
    within(short_name(core::any::type_name::<T>()), true, T::UNIFORM_COMPAT_ASSERT);
}

/// Runs the uniform checks of a derived struct's field of type `T`, named `field` on the path. Derived code
/// calls it.
#[doc(hidden)]
#[inline]
pub fn check_uniform_member<T: ?Sized + ShaderType>(field: &'static str) {
    within(field, false, T::UNIFORM_COMPAT_ASSERT);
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
        let at = PATH.with(|p| {
            let p = p.borrow();
            let the_root_alone = matches!(p.as_slice(), [(_, true)]);
            if of_member || !the_root_alone {
                p.iter().map(|(segment, _)| *segment).collect::<alloc::vec::Vec<_>>().join(".")
            } else {
                alloc::string::String::new()
            }
        });
        if !at.is_empty() {
            let suffix = alloc::format!(" (in `{at}`)");
            let mut all = pieces.to_vec();
            all.push(Piece::Str(&suffix));
            concat_panic(&all)
        }
    }
    let _ = of_member;
    concat_panic(pieces)
}

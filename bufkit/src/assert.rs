//! The helpers that derived code calls for its checks and its `create_from`.
//!
//! A derive expands `concat_assert!` hundreds of times in a large crate, so the macro expands to a single
//! condition and, on its failing side, one call: the message is put together only when a check fails.

/// One piece of a [`concat_assert!`] message.
#[doc(hidden)]
#[derive(Clone, Copy, Debug)]
pub enum Piece<'a> {
    Str(&'a str),
    Num(u64),
}

/// Turns a message piece into a [`Piece`]: a string or a `u64`, chosen by the piece's type.
#[doc(hidden)]
pub struct PieceOf<T>(pub T);

impl<'a> PieceOf<&'a str> {
    #[inline(always)]
    pub const fn piece(self) -> Piece<'a> {
        Piece::Str(self.0)
    }
}

impl PieceOf<u64> {
    #[inline(always)]
    pub const fn piece(self) -> Piece<'static> {
        Piece::Num(self.0)
    }
}

const MESSAGE_CAPACITY: usize = 1024;

const fn push_bytes(buf: &mut [u8; MESSAGE_CAPACITY], mut len: usize, bytes: &[u8]) -> usize {
    let mut i = 0;
    while i < bytes.len() && len < MESSAGE_CAPACITY {
        buf[len] = bytes[i];
        len += 1;
        i += 1;
    }
    len
}

/// Panics with `pieces` joined in order, numbers in decimal. Works in constant evaluation, where the panic is
/// a compile error showing the message, and at run time.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub const fn concat_panic(pieces: &[Piece<'_>]) -> ! {
    let mut buf = [0u8; MESSAGE_CAPACITY];
    let mut len = 0;
    let mut i = 0;
    while i < pieces.len() {
        match pieces[i] {
            Piece::Str(s) => len = push_bytes(&mut buf, len, s.as_bytes()),
            Piece::Num(mut n) => {
                let mut digits = [0u8; 20];
                let mut start = digits.len();
                loop {
                    start -= 1;
                    digits[start] = b'0' + (n % 10) as u8;
                    n /= 10;
                    if n == 0 {
                        break;
                    }
                }
                len = push_bytes(&mut buf, len, digits.split_at(start).1);
            }
        }
        i += 1;
    }
    // A message cut at the capacity may end inside a character: then it ends before that character.
    if len == MESSAGE_CAPACITY {
        let mut first = len; // one past the last character's first byte
        while first > 0 && buf[first - 1] & 0xC0 == 0x80 {
            first -= 1;
        }
        if first > 0 {
            let lead = buf[first - 1];
            let width = if lead < 0xC0 {
                1
            } else if lead < 0xE0 {
                2
            } else if lead < 0xF0 {
                3
            } else {
                4
            };
            if first - 1 + width > len {
                len = first - 1;
            }
        }
    }
    let message = match core::str::from_utf8(buf.split_at(len).0) {
        Ok(s) => s,
        Err(_) => "layout check failed",
    };
    panic!("{}", message)
}

/// The failure of a derived struct's check that a field lies far enough after the previous one.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub fn fail_gap(prev: &str, field: &str, required: u64, found: u64) -> ! {
    crate::uniform::uniform_rule_broken(&crate::uniform::gap_message(prev, field, required, found), true)
}

/// The failure of a derived struct's check that a field's offset is a multiple of its uniform alignment.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub fn fail_offset(field: &str, required: u64, found: u64) -> ! {
    crate::uniform::uniform_rule_broken(&crate::uniform::offset_message(field, required, found), true)
}

/// The failure of a derived struct's check of a `#[shader(align(N))]` value.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub const fn fail_align_attr(found: u64) -> ! {
    concat_panic(&[
        Piece::Str("shader(align) attribute value must be at least "),
        Piece::Num(found),
        Piece::Str(" (field's type alignment)"),
    ])
}

/// The failure of a derived struct's check of a `#[shader(size(N))]` value.
#[doc(hidden)]
#[cold]
#[inline(never)]
#[track_caller]
pub const fn fail_size_attr(found: u64) -> ! {
    concat_panic(&[
        Piece::Str("size attribute value must be at least "),
        Piece::Num(found),
        Piece::Str(" (field's type size)"),
    ])
}

/// Fails with its message pieces joined in order when `cond` is false; evaluates to `()` otherwise.
///
/// The pieces are string slices and `u64` values; numbers appear in decimal. Inside a `const fn` evaluated
/// by the compiler the failure is a compile error that shows the message; at run time it is a panic.
///
/// ```
/// const fn check(size: u64) {
///     bufkit::concat_assert!(size <= 16, "size must be at most 16, found ", size)
/// }
/// const _: () = check(12);
/// let failure = std::panic::catch_unwind(|| check(20)).unwrap_err();
/// assert_eq!(failure.downcast_ref::<String>().unwrap(), "size must be at most 16, found 20");
/// ```
///
/// A check that fails while the compiler evaluates a constant stops the build:
///
/// ```compile_fail
/// const fn check(size: u64) {
///     bufkit::concat_assert!(size <= 16, "size must be at most 16, found ", size)
/// }
/// const _: () = check(20);
/// ```
#[doc(hidden)]
#[macro_export]
macro_rules! concat_assert {
    // The checks that derived code writes, hundreds of them in a large crate, fail through one call each
    // with their numbers: the same message as the general form below, at a fraction of its check time.
    ($cond:expr, "offset between fields '", $prev:literal, "' and '", $field:literal, "' must be at least ",
        $required:expr, " (currently: ", $found:expr, ")" $(,)?) => {
        if !$cond {
            $crate::private::fail_gap($prev, $field, $required, $found)
        }
    };
    ($cond:expr, "offset of field '", $field:literal, "' must be a multiple of ", $required:expr,
        " (current offset: ", $found:expr, ")" $(,)?) => {
        if !$cond {
            $crate::private::fail_offset($field, $required, $found)
        }
    };
    ($cond:expr, "shader(align) attribute value must be at least ", $found:expr, " (field's type alignment)" $(,)?) => {
        if !$cond {
            $crate::private::fail_align_attr($found)
        }
    };
    ($cond:expr, "size attribute value must be at least ", $found:expr, " (field's type size)" $(,)?) => {
        if !$cond {
            $crate::private::fail_size_attr($found)
        }
    };
    ($cond:expr, $($piece:expr),+ $(,)?) => {
        if !$cond {
            $crate::private::concat_panic(&[$($crate::private::PieceOf($piece).piece()),+])
        }
    };
}

/// Takes the unit results of a list of checks; it exists so that a list of checks is one expression.
#[doc(hidden)]
#[inline(always)]
pub fn consume_zsts<const N: usize>(_: [(); N]) {}

/// Builds `Self` from the local bindings named like its fields: `build_struct!(Self, a, b)` is
/// `Self { a, b }`.
#[doc(hidden)]
#[macro_export]
macro_rules! __bufkit_build_struct {
    ($ty:ident, $($field:ident),* $(,)?) => {
        $ty { $($field),* }
    };
}

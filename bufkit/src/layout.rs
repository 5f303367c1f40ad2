//! Layout values: alignments, sizes and the metadata that every [`ShaderType`](crate::ShaderType) carries.
//!
//! [`AlignmentValue`], [`SizeValue`], [`Metadata`] and [`StructMetadata`] are also at the crate's root: a
//! program reads them from `T::METADATA`, and writes them when it implements `ShaderType` by hand.
//!
//! Everything here is evaluated by the compiler inside `const` items of derived code, so each function is a
//! `const fn` that does as little as it can: most only read a field.

use core::num::NonZeroU64;

/// An alignment in bytes: always a power of two.
///
/// ```
/// use bufkit::AlignmentValue;
/// const A: AlignmentValue = AlignmentValue::new(16);
/// assert_eq!(A.round_up(20), 32);
/// assert_eq!(A.padding_needed_for(20), 12);
/// assert!(A.is_aligned(48));
/// let tried = [0, 1, 2, 3, 12, 16, 1 << 63, u64::MAX].map(|v| AlignmentValue::try_new(v).map(|a| a.get()));
/// assert_eq!(tried, [None, Some(1), Some(2), None, None, Some(16), Some(1 << 63), None]);
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct AlignmentValue(u64);

// The compiler interprets these functions for every layout constant of derived code, each call one more
// frame: they compute with plain operators and call nothing they need not.
impl AlignmentValue {
    /// The alignment `value`.
    ///
    /// # Panics
    /// When `value` is not a power of two; inside a constant that is a compile error. Use
    /// [`try_new`](Self::try_new) for values that come from outside the program.
    #[inline]
    pub const fn new(value: u64) -> Self {
        if value != 0 && value & (value - 1) == 0 {
            Self(value)
        } else {
            panic!("alignment must be a power of two")
        }
    }

    /// The alignment `value`, or `None` when it is not a power of two.
    #[inline]
    pub const fn try_new(value: u64) -> Option<Self> {
        if value != 0 && value & (value - 1) == 0 {
            Some(Self(value))
        } else {
            None
        }
    }

    /// The largest of `values`; an empty array gives an alignment of 1.
    #[inline]
    pub const fn max<const N: usize>(values: [AlignmentValue; N]) -> AlignmentValue {
        let mut best = AlignmentValue(1);
        let mut i = 0;
        while i < N {
            if values[i].0 > best.0 {
                best = values[i];
            }
            i += 1;
        }
        best
    }

    /// The alignment in bytes.
    #[inline]
    pub const fn get(self) -> u64 {
        self.0
    }

    /// The least multiple of the alignment that is not below `n`.
    ///
    /// `n` is a `u64`, or a [`SaturatingSize`] (the sum a runtime-sized struct's size is computed in): a
    /// multiple beyond `u64::MAX` is then `u64::MAX`, never a smaller number.
    ///
    /// # Panics
    /// When `n` is a `u64` and that multiple does not fit in a `u64` (inside a constant: a compile error).
    #[inline]
    pub const fn round_up<N: RoundUpInput>(self, n: N) -> u64 {
        let n = count_of(n);
        let mask = self.0 - 1;
        if n > u64::MAX - mask {
            if N::SATURATES {
                return u64::MAX;
            }
            panic!("size overflows u64")
        }
        (n + mask) & !mask
    }

    /// The least multiple of the alignment that is not below `n`, or `None` when it does not fit in a `u64`.
    #[inline]
    pub const fn checked_round_up(self, n: u64) -> Option<u64> {
        let mask = self.0 - 1;
        if n > u64::MAX - mask {
            None
        } else {
            Some((n + mask) & !mask)
        }
    }

    /// The larger of two alignments.
    #[inline]
    pub const fn max_with(self, other: AlignmentValue) -> AlignmentValue {
        if other.0 > self.0 {
            other
        } else {
            self
        }
    }

    /// The bytes between `n` and [`round_up(n)`](Self::round_up).
    ///
    /// # Panics
    /// As [`round_up`](Self::round_up), when that multiple does not fit in a `u64`.
    #[inline]
    pub const fn padding_needed_for(self, n: u64) -> u64 {
        let mask = self.0 - 1;
        if n > u64::MAX - mask {
            panic!("size overflows u64")
        }
        ((n + mask) & !mask) - n
    }

    /// Whether `n` is a multiple of the alignment.
    #[inline]
    pub const fn is_aligned(self, n: u64) -> bool {
        n & (self.0 - 1) == 0
    }
}

impl From<AlignmentValue> for u64 {
    #[inline]
    fn from(alignment: AlignmentValue) -> u64 {
        alignment.0
    }
}

/// A byte count that stays at `u64::MAX` instead of overflowing.
///
/// A runtime-sized struct's size (`size()` and `calculate_size_for(n)`) is the last field's offset plus the
/// array's size, rounded up to the struct's alignment; [`Metadata::last_offset`] gives that offset as a
/// `SaturatingSize`, so that a size too large for a `u64` comes out as `u64::MAX` (which no buffer can
/// hold, so writing fails with an error), in debug and release builds alike, and never as a smaller number.
///
/// ```
/// use bufkit::{layout::SaturatingSize, AlignmentValue};
/// let mut size = SaturatingSize::new(16);
/// size += u64::MAX - 4;
/// assert_eq!(size.get(), u64::MAX);
/// assert_eq!(AlignmentValue::new(16).round_up(size), u64::MAX);
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[repr(transparent)]
pub struct SaturatingSize(u64);

impl SaturatingSize {
    /// The count `value`.
    #[inline]
    pub const fn new(value: u64) -> Self {
        Self(value)
    }

    /// The count in bytes; `u64::MAX` once a sum overflowed.
    #[inline]
    pub const fn get(self) -> u64 {
        self.0
    }
}

impl core::ops::AddAssign<u64> for SaturatingSize {
    #[inline]
    fn add_assign(&mut self, rhs: u64) {
        self.0 = self.0.saturating_add(rhs);
    }
}

impl core::ops::Add<u64> for SaturatingSize {
    type Output = SaturatingSize;
    #[inline]
    fn add(self, rhs: u64) -> SaturatingSize {
        SaturatingSize(self.0.saturating_add(rhs))
    }
}

impl From<SaturatingSize> for u64 {
    #[inline]
    fn from(size: SaturatingSize) -> u64 {
        size.0
    }
}

impl PartialEq<u64> for SaturatingSize {
    #[inline]
    fn eq(&self, other: &u64) -> bool {
        self.0 == *other
    }
}

impl core::fmt::Display for SaturatingSize {
    fn fmt(&self, f: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
        core::fmt::Display::fmt(&self.0, f)
    }
}

mod sealed {
    pub trait Sealed: Copy {}
    impl Sealed for u64 {}
    impl Sealed for super::SaturatingSize {}
}

/// What [`AlignmentValue::round_up`] takes: a `u64` (overflow panics; a compile error inside a constant)
/// or a [`SaturatingSize`] (overflow gives `u64::MAX`).
pub trait RoundUpInput: sealed::Sealed {
    /// Whether a result beyond `u64::MAX` is `u64::MAX` rather than a panic.
    #[doc(hidden)]
    const SATURATES: bool;
}

impl RoundUpInput for u64 {
    const SATURATES: bool = false;
}

impl RoundUpInput for SaturatingSize {
    const SATURATES: bool = true;
}

// `round_up` is called inside the constants of derived code with a `u64`, and at run time with the
// `SaturatingSize` of `last_offset()`: one `const fn` for both, and a `const fn` cannot call a trait's method
// to get at the number. Both input types are 8 bytes holding the count (`SaturatingSize` is
// `repr(transparent)` over `u64`, and the trait is sealed to the two), so the count is read through a union.
#[allow(unsafe_code)]
#[inline(always)]
const fn count_of<N: RoundUpInput>(n: N) -> u64 {
    #[repr(C)]
    union Count<N: Copy> {
        input: N,
        count: u64,
    }
    // SAFETY: N is u64 or SaturatingSize (sealed), each exactly a u64.
    unsafe { Count { input: n }.count }
}

/// A size in bytes, never zero: every host-shareable type occupies at least one byte.
///
/// ```
/// use bufkit::SizeValue;
/// const S: SizeValue = SizeValue::new(12);
/// assert_eq!(S.get(), 12);
/// assert_eq!(S.0.get(), 12);
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct SizeValue(pub NonZeroU64);

impl SizeValue {
    /// The size `value`.
    ///
    /// # Panics
    /// When `value` is 0 (inside a constant: a compile error).
    #[inline]
    pub const fn new(value: u64) -> Self {
        match NonZeroU64::new(value) {
            Some(v) => Self(v),
            None => panic!("size must not be zero"),
        }
    }

    /// The size in bytes.
    #[inline]
    pub const fn get(self) -> u64 {
        self.0.get()
    }
}

/// The layout of a type as the GPU sees it.
///
/// `extra` holds what only some kinds of type have: nothing (`()`) for scalars, vectors, matrices and arrays,
/// a [`StructMetadata`] with every field's offset and padding for derived structs.
///
/// ```
/// use bufkit::{ShaderType, Vec3};
/// let m = <Vec3<f32> as ShaderType>::METADATA;
/// assert_eq!(m.alignment().get(), 16);
/// assert_eq!(m.min_size().get(), 12);
/// // Only structs and arrays have a stricter placement rule in uniform buffers.
/// assert_eq!(m.uniform_min_alignment(), None);
/// assert_eq!(<[f32; 4] as ShaderType>::METADATA.uniform_min_alignment().map(|a| a.get()), Some(16));
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Metadata<E> {
    /// The type's alignment.
    pub alignment: AlignmentValue,
    /// Whether the uniform address space places this type at a multiple of 16 (structs and arrays).
    pub has_uniform_min_alignment: bool,
    /// The type's size; for a type ending in a runtime-sized array, its size with one element.
    pub min_size: SizeValue,
    /// Whether the type's little-endian host bytes are exactly its GPU bytes (no padding inside it).
    #[doc(hidden)]
    pub is_pod: bool,
    /// What only some kinds of type have (see the type's documentation).
    pub extra: E,
}

// The receivers are by value: derived code calls these on constants (`<T as ShaderType>::METADATA.alignment()`),
// and a `&self` receiver makes the compiler promote a reference to each such constant into a constant of its
// own, evaluated once more in every function that names it.
impl<E: Copy> Metadata<E> {
    /// The type's alignment.
    ///
    /// # Panics
    /// For a type without a layout: an empty fixed-size array `[T; 0]`, an array whose size overflows a
    /// `u64`, or an array of [`ArrayLength`](crate::ArrayLength)s (inside a constant, such as a derived
    /// struct's layout, a compile error at the field that holds it).
    #[inline]
    #[track_caller]
    pub const fn alignment(self) -> AlignmentValue {
        if self.alignment.0 == 0 {
            no_layout(self.min_size)
        }
        self.alignment
    }

    /// The type's size; for a type ending in a runtime-sized array, its size with one element.
    ///
    /// # Panics
    /// As [`alignment`](Self::alignment), for a type without a layout.
    #[inline]
    #[track_caller]
    pub const fn min_size(self) -> SizeValue {
        if self.alignment.0 == 0 {
            no_layout(self.min_size)
        }
        self.min_size
    }

    /// Whether the type has a layout (see [`alignment`](Self::alignment)).
    #[inline]
    pub(crate) const fn has_layout(self) -> bool {
        self.alignment.0 != 0
    }

    /// Whether the type's little-endian host bytes are exactly its GPU bytes.
    #[doc(hidden)]
    #[inline]
    pub const fn is_pod(self) -> bool {
        self.is_pod
    }

    /// The alignment that the uniform address space requires of this type's offset inside a struct
    /// (`roundUp(16, alignment)`), or `None` when it requires nothing beyond the type's own alignment.
    #[inline]
    pub const fn uniform_min_alignment(self) -> Option<AlignmentValue> {
        if !self.has_uniform_min_alignment {
            None
        } else if self.alignment.0 < 16 {
            Some(AlignmentValue(16))
        } else {
            Some(self.alignment)
        }
    }
}

/// Why a type has no layout: the `min_size` of its metadata, whose alignment is 0.
#[derive(Clone, Copy)]
pub(crate) enum NoLayout {
    EmptyArray = 1,
    SizeOverflow = 2,
    /// An array, fixed or runtime-sized, of `ArrayLength`s.
    ArrayLengthElement = 3,
    /// An array, fixed or runtime-sized, of `AtomicCount`s.
    AtomicCountElement = 4,
}

// A layout that cannot be is not a compile error where the type's own constant is evaluated (inside this
// crate), but where a layout reads it: the metadata records why, and `alignment()` and `min_size()` report
// it to their caller, which in a derived struct is the field's own type.
#[cold]
#[track_caller]
const fn no_layout(reason: SizeValue) -> ! {
    if reason.get() == NoLayout::EmptyArray as u64 {
        panic!("a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout")
    }
    if reason.get() == NoLayout::ArrayLengthElement as u64 {
        panic!(
            "an `ArrayLength` holds the length of its struct's runtime-sized array and cannot be an array's \
             element: use `u32` for an array of counts"
        )
    }
    if reason.get() == NoLayout::AtomicCountElement as u64 {
        panic!(
            "an `AtomicCount` counts the elements of its struct's runtime-sized array and cannot be an array's \
             element: use `AtomicU32` for an array of atomic counters"
        )
    }
    panic!("the size of this array overflows u64")
}

impl Metadata<()> {
    /// The metadata of a type without a layout, for `reason`.
    pub(crate) const fn without_layout(reason: NoLayout) -> Self {
        Metadata {
            alignment: AlignmentValue(0),
            has_uniform_min_alignment: true,
            min_size: SizeValue::new(reason as u64),
            is_pod: false,
            extra: (),
        }
    }

    /// The metadata of a type that is not a struct: its alignment and size in bytes, and whether its
    /// little-endian host bytes are exactly its GPU bytes.
    #[inline]
    pub const fn of_leaf(alignment: u64, size: u64, is_pod: bool) -> Self {
        Metadata {
            alignment: AlignmentValue::new(alignment),
            has_uniform_min_alignment: false,
            min_size: SizeValue::new(size),
            is_pod,
            extra: (),
        }
    }
}

/// Where the fields of a derived struct lie: `N` is the number of fields.
///
/// `offsets[i]` is field `i`'s byte offset from the start of the struct; `paddings[i]` is the number of bytes
/// from the end of field `i`'s own data to the start of field `i + 1` (for the last field: to the end of the
/// struct, 0 when the last field is a runtime-sized array).
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct StructMetadata<const N: usize> {
    /// Every field's offset, in field order.
    pub offsets: [u64; N],
    /// The padding after every field, in field order.
    pub paddings: [u64; N],
}

// By value, as above.
impl<const N: usize> Metadata<StructMetadata<N>> {
    /// The offset of field `i`.
    #[inline]
    pub const fn offset(self, i: usize) -> u64 {
        self.extra.offsets[i]
    }

    /// The offset of the last field, as the start of a sum that cannot overflow: a runtime-sized struct's
    /// size is this plus its array's size, rounded up ([`SaturatingSize`]).
    #[inline]
    pub const fn last_offset(self) -> SaturatingSize {
        SaturatingSize(self.extra.offsets[N - 1])
    }

    /// The padding after field `i`.
    #[inline]
    pub const fn padding(self, i: usize) -> u64 {
        self.extra.paddings[i]
    }
}

/// The layout data of a derived struct ([`StructMetadata`]): what the shader check and the WGSL
/// declarations read of it.
pub trait StructLayout: sealed_struct::Sealed {
    #[doc(hidden)]
    fn offsets(&self) -> &[u64];
    #[doc(hidden)]
    fn paddings(&self) -> &[u64];
}

mod sealed_struct {
    pub trait Sealed {}
}

impl<const N: usize> sealed_struct::Sealed for StructMetadata<N> {}

impl<const N: usize> StructLayout for StructMetadata<N> {
    fn offsets(&self) -> &[u64] {
        &self.offsets
    }
    fn paddings(&self) -> &[u64] {
        &self.paddings
    }
}

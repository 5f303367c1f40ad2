//! `AtomicCount`: the `atomic<u32>` count of a list that a shader fills, before the runtime-sized array it
//! counts.

use core::fmt;
use core::sync::atomic::{AtomicU32, Ordering};

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::{CreateFrom, Metadata, ReadFrom, ShaderSize, ShaderType, WriteInto};

/// An `atomic<u32>` that counts the elements a shader appended to the runtime-sized array ending its struct:
/// the count of the usual append, `let i = atomicAdd(&list.count, 1u); if i < arrayLength(&list.items) {
/// list.items[i] = item; }`.
///
/// Writing the struct writes the count as it is (0 for an empty list, whatever the array's capacity); reading
/// it back reads as many elements as the count says, and no more than the buffer holds: a count past the
/// capacity (appends the shader dropped) reads the whole array, and [`get`](AtomicCount::get) still tells how
/// many were attempted. A struct can have one such field, or one [`ArrayLength`](crate::ArrayLength), and only
/// if its last field is marked `#[shader(size(runtime))]`; an array of them has no layout (a compile error at
/// the field).
///
/// ```
/// use bufkit::{AtomicCount, ShaderType, StorageBuffer};
///
/// // struct Hits { count: atomic<u32>, items: array<u32> }
/// #[derive(ShaderType, Debug, PartialEq)]
/// struct Hits {
///     count: AtomicCount,
///     #[shader(size(runtime))]
///     items: Vec<u32>,
/// }
///
/// // Room for 8 hits, none yet.
/// let mut buffer = StorageBuffer::new(Vec::new());
/// buffer.write(&Hits { count: AtomicCount::new(0), items: vec![0; 8] })?;
/// assert_eq!(buffer.as_ref().len(), 4 + 8 * 4);
///
/// // A shader appends 3 hits.
/// let bytes = buffer.get_mut();
/// bytes[0] = 3;
/// bytes[4..16].copy_from_slice(&[7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0]);
///
/// let hits: Hits = buffer.create()?;
/// assert_eq!((hits.count.get(), hits.items), (3, vec![7, 8, 9]));
/// # Ok::<(), bufkit::Error>(())
/// ```
#[derive(Default)]
pub struct AtomicCount(AtomicU32);

impl AtomicCount {
    /// A count of `count`.
    #[inline]
    pub const fn new(count: u32) -> Self {
        Self(AtomicU32::new(count))
    }

    /// The count.
    #[inline]
    pub fn get(&self) -> u32 {
        self.0.load(Ordering::Relaxed)
    }

    /// Sets the count (to 0, say, to empty the list before the next pass).
    #[inline]
    pub fn set(&self, count: u32) {
        self.0.store(count, Ordering::Relaxed);
    }
}

impl fmt::Debug for AtomicCount {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("AtomicCount").field(&self.get()).finish()
    }
}

impl Clone for AtomicCount {
    #[inline]
    fn clone(&self) -> Self {
        Self::new(self.get())
    }
}

impl PartialEq for AtomicCount {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.get() == other.get()
    }
}

impl Eq for AtomicCount {}

impl From<u32> for AtomicCount {
    #[inline]
    fn from(count: u32) -> Self {
        Self::new(count)
    }
}

fn reject_in_uniform() {
    crate::uniform::uniform_rule_broken(&[crate::assert::Piece::Str(crate::uniform::ATOMIC)], false)
}

impl ShaderType for AtomicCount {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
    const UNIFORM_COMPAT_ASSERT: fn() = reject_in_uniform;
    const UNIFORM_FAULT: Option<crate::uniform::UniformFault> = Some(crate::uniform::UniformFault::atomic());
}

impl ShaderSize for AtomicCount {
    const IS_ATOMIC_COUNT: bool = true;
}

impl WriteInto for AtomicCount {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        writer.write_array(&self.get().to_le_bytes());
    }
}

impl ReadFrom for AtomicCount {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        *self = Self::create_from(reader);
    }
}

impl CreateFrom for AtomicCount {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let count = u32::from_le_bytes(reader.read_array());
        reader.ctx.rts_array_count = Some(count);
        Self::new(count)
    }
}

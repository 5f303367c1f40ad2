//! `atomic<u32>` and `atomic<i32>`: `AtomicU32` and `AtomicI32`, for storage buffers that shaders update
//! atomically. Writing one takes its current value; reading one stores into it.

use core::sync::atomic::{AtomicI32, AtomicU32, Ordering};

use super::{impl_leaf_io, Leaf, Scalar};
use crate::{Metadata, ShaderSize, ShaderType};

fn reject_in_uniform() {
    crate::uniform::uniform_rule_broken(&[crate::assert::Piece::Str(crate::uniform::ATOMIC)], false)
}

macro_rules! atomic {
    ($atomic:ty, $int:ty, $wgsl:literal) => {
        #[doc = concat!("`", $wgsl, "`: alignment 4, size 4; not allowed in uniform buffers.")]
        impl ShaderType for $atomic {
            type ExtraMetadata = ();
            const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
            const UNIFORM_COMPAT_ASSERT: fn() = reject_in_uniform;
            const UNIFORM_FAULT: Option<crate::uniform::UniformFault> = Some(crate::uniform::UniformFault::atomic());
        }

        impl ShaderSize for $atomic {}

        impl Leaf for $atomic {
            const SIZE: usize = 4;
            #[inline(always)]
            fn put(&self, dst: &mut [u8]) {
                Scalar::put(self.load(Ordering::Relaxed), dst)
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                <$atomic>::new(<$int as Scalar>::get(src))
            }
        }

        impl_leaf_io!([] $atomic);
    };
}

atomic!(AtomicU32, u32, "atomic<u32>");
atomic!(AtomicI32, i32, "atomic<i32>");

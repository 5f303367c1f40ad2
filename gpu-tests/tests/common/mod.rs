//! Host values with a distinct bit pattern in every scalar, built in the order in which the flatten
//! shaders visit the scalars, and the checks that run a case on the GPU.

#![allow(dead_code)]

use bufkit::{ArrayLength, Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4, Vec2, Vec3, Vec4};
use bufkit_gpu_tests::flatten::{compare_words, read_all_shader, scalar_paths, write_all_shader};
use bufkit_gpu_tests::gpu::{Binding, Gpu, Space};

/// The k-th pattern: every one distinct, each byte varying with k, the sign bit alternating, and always a
/// normal f32 (exponent 148) so that no float path may quiet or flush it.
pub fn pattern(k: u32) -> u32 {
    ((k & 1) << 31) | 0x4a00_0000 | (k.wrapping_mul(0x0001_0001) & 0x007f_ffff)
}

/// Hands out patterns and records, per scalar in order, the word a shader must see.
pub struct Patterns {
    next: u32,
    pub expected: Vec<u32>,
    /// The element count given to runtime-sized arrays, and the word an `ArrayLength` must show.
    pub runtime_len: u32,
}

impl Patterns {
    pub fn new(first: u32, runtime_len: u32) -> Self {
        Self { next: first, expected: Vec::new(), runtime_len }
    }

    pub fn word(&mut self) -> u32 {
        let w = pattern(self.next);
        self.next += 1;
        self.expected.push(w);
        w
    }
}

pub trait Fill: Sized {
    fn fill(p: &mut Patterns) -> Self;
}

impl Fill for u32 {
    fn fill(p: &mut Patterns) -> Self {
        p.word()
    }
}

impl Fill for i32 {
    fn fill(p: &mut Patterns) -> Self {
        p.word() as i32
    }
}

impl Fill for f32 {
    fn fill(p: &mut Patterns) -> Self {
        f32::from_bits(p.word())
    }
}

impl<T: Fill> Fill for Vec2<T> {
    fn fill(p: &mut Patterns) -> Self {
        Vec2::new(T::fill(p), T::fill(p))
    }
}

impl<T: Fill> Fill for Vec3<T> {
    fn fill(p: &mut Patterns) -> Self {
        Vec3::new(T::fill(p), T::fill(p), T::fill(p))
    }
}

impl<T: Fill> Fill for Vec4<T> {
    fn fill(p: &mut Patterns) -> Self {
        Vec4::new(T::fill(p), T::fill(p), T::fill(p), T::fill(p))
    }
}

macro_rules! fill_matrix {
    ($($m:ident),*) => {$(
        impl Fill for $m<f32> {
            fn fill(p: &mut Patterns) -> Self {
                $m::from_cols(core::array::from_fn(|_| Fill::fill(p)))
            }
        }
    )*};
}
fill_matrix!(Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4);

impl<T: Fill, const N: usize> Fill for [T; N] {
    fn fill(p: &mut Patterns) -> Self {
        core::array::from_fn(|_| T::fill(p))
    }
}

impl<T: Fill> Fill for Vec<T> {
    fn fill(p: &mut Patterns) -> Self {
        (0..p.runtime_len).map(|_| T::fill(p)).collect()
    }
}

/// Holds no data of its own: bufkit writes the runtime-sized array's length in its place.
impl Fill for ArrayLength {
    fn fill(p: &mut Patterns) -> Self {
        p.expected.push(p.runtime_len);
        ArrayLength
    }
}

/// `impl Fill` for a struct, its fields filled in the order listed, which must be declaration order.
#[macro_export]
macro_rules! fill_struct {
    ($name:ident { $($field:ident),* $(,)? }) => {
        impl $crate::common::Fill for $name {
            fn fill(p: &mut $crate::common::Patterns) -> Self {
                $name { $($field: $crate::common::Fill::fill(p)),* }
            }
        }
    };
}

/// A value of `T` with fresh patterns starting at `first`, and the words a shader must read from it.
pub fn filled<T: Fill>(first: u32, runtime_len: u32) -> (T, Vec<u32>) {
    let mut p = Patterns::new(first, runtime_len);
    let value = T::fill(&mut p);
    (value, p.expected)
}

/// Binds `bytes` as `top` in `space` (a window of `window` bytes at `offset` when dynamic), has every
/// scalar copied out, and compares word by word. For a struct ending in a runtime-sized array the last
/// word is `arrayLength`, which must be `array_length`.
#[allow(clippy::too_many_arguments)]
pub fn check_read(
    gpu: &Gpu,
    wgsl: &str,
    top: &str,
    space: Space,
    bytes: Vec<u8>,
    dynamic: Option<(u64, u32)>,
    runtime_len: u32,
    expected: &[u32],
    array_length: Option<u32>,
) -> Result<(), String> {
    let (shader, words) = read_all_shader(wgsl, top, space, runtime_len)?;
    let paths = scalar_paths(wgsl, top, "input", runtime_len)?;
    let mut input = Binding { space, bytes, dynamic_size: None, read_back: false };
    let mut offsets = Vec::new();
    if let Some((window, offset)) = dynamic {
        input.dynamic_size = Some(window);
        offsets.push(offset);
    }
    let got = gpu.run_words(&shader, &[input], words, &offsets)?;
    let mut expected = expected.to_vec();
    expected.extend(array_length);
    compare_words(&paths, &expected, &got)
}

/// Has the shader store `words` into every scalar of `top` in a zeroed storage buffer of `len` bytes,
/// and gives the buffer back.
pub fn gpu_write(gpu: &Gpu, wgsl: &str, top: &str, words: &[u32], runtime_len: u32, len: usize) -> Vec<u8> {
    let shader = write_all_shader(wgsl, top, words, runtime_len).unwrap();
    gpu.run(&shader, &[Binding::output(len)], &[]).unwrap().remove(0)
}

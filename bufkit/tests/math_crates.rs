//! With the features `glam` and `mint`, those crates' types lay out and write exactly as the WGSL types they
//! stand for, and with `glam-0.33` … `glam-0.29`, each older glam's. Run with `cargo test -p bufkit --features
//! glam,mint` (the older glams' cases with their features too).
#![cfg(all(feature = "glam", feature = "mint"))]

use std::fmt::Debug;

use bufkit::*;

/// Layout, WGSL spelling, bytes and round trip of `theirs` against `ours` holding the same numbers.
fn same_as<F, O>(name: &str, theirs: F, ours: O)
where
    F: ShaderSize + WriteInto + CreateFrom + ReadFrom + WgslType + PartialEq + Debug + Copy,
    O: ShaderSize + WriteInto + WgslType,
{
    assert_eq!(wgsl_type::<F>(), wgsl_type::<O>(), "{name}: WGSL type");
    assert_eq!(F::METADATA.alignment(), O::METADATA.alignment(), "{name}: alignment");
    assert_eq!(F::SHADER_SIZE, O::SHADER_SIZE, "{name}: size");
    let bytes = |w: &dyn Fn(&mut StorageBuffer<Vec<u8>>)| {
        let mut b = StorageBuffer::new(Vec::new());
        w(&mut b);
        b.into_inner()
    };
    let theirs_bytes = bytes(&|b| b.write(&[theirs; 3]).unwrap());
    let mut ours_buffer = StorageBuffer::new(Vec::new());
    ours_buffer.write(&ours).unwrap();
    let mut theirs_buffer = StorageBuffer::new(Vec::new());
    theirs_buffer.write(&theirs).unwrap();
    assert_eq!(theirs_buffer.as_ref(), ours_buffer.as_ref(), "{name}: bytes");
    assert_eq!(theirs_buffer.create::<F>().unwrap(), theirs, "{name}: create");
    let mut read = theirs_buffer.create::<F>().unwrap();
    StorageBuffer::new(ours_buffer.as_ref()).read(&mut read).unwrap();
    assert_eq!(read, theirs, "{name}: read");
    // Arrays of them use the WGSL stride.
    let stride = O::METADATA.alignment().round_up(O::SHADER_SIZE.get()) as usize;
    assert_eq!(theirs_bytes.len(), 3 * stride, "{name}: array stride");
    assert_eq!(StorageBuffer::new(theirs_bytes).create::<Vec<F>>().unwrap(), vec![theirs; 3], "{name}: array");
}

fn cols<const C: usize, const R: usize>() -> [[f32; R]; C] {
    core::array::from_fn(|c| core::array::from_fn(|r| (c * 10 + r) as f32 + 0.25))
}

// The same cases for every glam release the crate supports; `$glam` is the crate.
macro_rules! glam_cases {
    ($test:ident, $glam:ident) => {
        #[test]
        fn $test() {
            same_as("glam::Vec2", $glam::Vec2::new(1.0, 2.0), Vec2::new(1.0f32, 2.0));
            same_as("glam::Vec3", $glam::Vec3::new(1.0, 2.0, 3.0), Vec3::new(1.0f32, 2.0, 3.0));
            same_as("glam::Vec3A", $glam::Vec3A::new(1.0, 2.0, 3.0), Vec3::new(1.0f32, 2.0, 3.0));
            same_as("glam::Vec4", $glam::Vec4::new(1.0, 2.0, 3.0, 4.0), Vec4::new(1.0f32, 2.0, 3.0, 4.0));
            same_as("glam::IVec2", $glam::IVec2::new(-1, 2), Vec2::new(-1i32, 2));
            same_as("glam::IVec3", $glam::IVec3::new(-1, 2, 3), Vec3::new(-1i32, 2, 3));
            same_as("glam::IVec4", $glam::IVec4::new(-1, 2, 3, 4), Vec4::new(-1i32, 2, 3, 4));
            same_as("glam::UVec2", $glam::UVec2::new(1, 2), Vec2::new(1u32, 2));
            same_as("glam::UVec3", $glam::UVec3::new(1, 2, 3), Vec3::new(1u32, 2, 3));
            same_as("glam::UVec4", $glam::UVec4::new(1, 2, 3, 4), Vec4::new(1u32, 2, 3, 4));
            same_as("glam::Mat2", $glam::Mat2::from_cols_array_2d(&cols()), Mat2x2::from(cols::<2, 2>()));
            same_as("glam::Mat3", $glam::Mat3::from_cols_array_2d(&cols()), Mat3x3::from(cols::<3, 3>()));
            same_as("glam::Mat3A", $glam::Mat3A::from_cols_array_2d(&cols()), Mat3x3::from(cols::<3, 3>()));
            same_as("glam::Mat4", $glam::Mat4::from_cols_array_2d(&cols()), Mat4x4::from(cols::<4, 4>()));
        }
    };
}
glam_cases!(glam_types_are_their_wgsl_types, glam);
#[cfg(feature = "glam-0.33")]
glam_cases!(glam_0_33_types_are_their_wgsl_types, glam_0_33);
#[cfg(feature = "glam-0.32")]
glam_cases!(glam_0_32_types_are_their_wgsl_types, glam_0_32);
#[cfg(feature = "glam-0.31")]
glam_cases!(glam_0_31_types_are_their_wgsl_types, glam_0_31);
#[cfg(feature = "glam-0.30")]
glam_cases!(glam_0_30_types_are_their_wgsl_types, glam_0_30);
#[cfg(feature = "glam-0.29")]
glam_cases!(glam_0_29_types_are_their_wgsl_types, glam_0_29);

#[test]
fn mint_types_are_their_wgsl_types() {
    same_as("mint::Vector2<f32>", mint::Vector2::from([1.0f32, 2.0]), Vec2::new(1.0f32, 2.0));
    same_as("mint::Vector3<i32>", mint::Vector3::from([1i32, -2, 3]), Vec3::new(1i32, -2, 3));
    same_as("mint::Vector4<u32>", mint::Vector4::from([1u32, 2, 3, 4]), Vec4::new(1u32, 2, 3, 4));
    // mint names rows first: ColumnMatrix2x3 has 3 columns of 2 rows, WGSL's mat3x2.
    same_as("mint::ColumnMatrix2", mint::ColumnMatrix2::from(cols::<2, 2>()), Mat2x2::from(cols::<2, 2>()));
    same_as("mint::ColumnMatrix2x3", mint::ColumnMatrix2x3::from(cols::<3, 2>()), Mat3x2::from(cols::<3, 2>()));
    same_as("mint::ColumnMatrix2x4", mint::ColumnMatrix2x4::from(cols::<4, 2>()), Mat4x2::from(cols::<4, 2>()));
    same_as("mint::ColumnMatrix3x2", mint::ColumnMatrix3x2::from(cols::<2, 3>()), Mat2x3::from(cols::<2, 3>()));
    same_as("mint::ColumnMatrix3", mint::ColumnMatrix3::from(cols::<3, 3>()), Mat3x3::from(cols::<3, 3>()));
    same_as("mint::ColumnMatrix3x4", mint::ColumnMatrix3x4::from(cols::<4, 3>()), Mat4x3::from(cols::<4, 3>()));
    same_as("mint::ColumnMatrix4x2", mint::ColumnMatrix4x2::from(cols::<2, 4>()), Mat2x4::from(cols::<2, 4>()));
    same_as("mint::ColumnMatrix4x3", mint::ColumnMatrix4x3::from(cols::<3, 4>()), Mat3x4::from(cols::<3, 4>()));
    same_as("mint::ColumnMatrix4", mint::ColumnMatrix4::from(cols::<4, 4>()), Mat4x4::from(cols::<4, 4>()));
}

#[derive(ShaderType, Debug, Clone, Copy, PartialEq)]
struct Camera {
    view: glam::Mat4,
    eye: glam::Vec3,
    near: f32,
    normal: mint::ColumnMatrix3<f32>,
}

#[test]
fn a_derived_struct_holds_their_types_as_fields() {
    // mat4x4 at 0; vec3 at 64; f32 right after it at 76; mat3x3 at 80; 128.
    let m = Camera::METADATA;
    assert_eq!([m.offset(0), m.offset(1), m.offset(2), m.offset(3)], [0, 64, 76, 80]);
    assert_eq!((m.alignment().get(), m.min_size().get()), (16, 128));
    let camera = Camera {
        view: glam::Mat4::from_cols_array_2d(&cols()),
        eye: glam::Vec3::new(1.0, 2.0, 3.0),
        near: 0.1,
        normal: mint::ColumnMatrix3::from(cols::<3, 3>()),
    };
    let mut buffer = UniformBuffer::new(Vec::new());
    buffer.write(&camera).unwrap();
    assert_eq!(buffer.create::<Camera>().unwrap(), camera);
}

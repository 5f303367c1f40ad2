//! The vector and matrix types of `glam`, with the layouts of the WGSL types they stand for: one list, as every
//! release line names the same types, for the glam of each line whose feature is on.

// (Unused when no glam feature is on.)
#[allow(unused_imports)]
use super::{for_each_glam, impl_via, Mat2x2, Mat3x3, Mat4x4, Vec2, Vec3, Vec4};

// `$glam` is the crate.
#[allow(unused_macros)]
macro_rules! glam_impls {
    ($glam:ident) => {
        impl_via! {
            [] $glam::Vec2 => Vec2<f32>, |v| v.to_array().into(), |v| $glam::Vec2::from_array(v.into());
            [] $glam::Vec3 => Vec3<f32>, |v| v.to_array().into(), |v| $glam::Vec3::from_array(v.into());
            [] $glam::Vec3A => Vec3<f32>, |v| v.to_array().into(), |v| $glam::Vec3A::from_array(v.into());
            [] $glam::Vec4 => Vec4<f32>, |v| v.to_array().into(), |v| $glam::Vec4::from_array(v.into());
            [] $glam::IVec2 => Vec2<i32>, |v| v.to_array().into(), |v| $glam::IVec2::from_array(v.into());
            [] $glam::IVec3 => Vec3<i32>, |v| v.to_array().into(), |v| $glam::IVec3::from_array(v.into());
            [] $glam::IVec4 => Vec4<i32>, |v| v.to_array().into(), |v| $glam::IVec4::from_array(v.into());
            [] $glam::UVec2 => Vec2<u32>, |v| v.to_array().into(), |v| $glam::UVec2::from_array(v.into());
            [] $glam::UVec3 => Vec3<u32>, |v| v.to_array().into(), |v| $glam::UVec3::from_array(v.into());
            [] $glam::UVec4 => Vec4<u32>, |v| v.to_array().into(), |v| $glam::UVec4::from_array(v.into());
            [] $glam::Mat2 => Mat2x2<f32>, |m| m.to_cols_array_2d().into(), |m| $glam::Mat2::from_cols_array_2d(&m.into());
            [] $glam::Mat3 => Mat3x3<f32>, |m| m.to_cols_array_2d().into(), |m| $glam::Mat3::from_cols_array_2d(&m.into());
            [] $glam::Mat3A => Mat3x3<f32>, |m| m.to_cols_array_2d().into(), |m| $glam::Mat3A::from_cols_array_2d(&m.into());
            [] $glam::Mat4 => Mat4x4<f32>, |m| m.to_cols_array_2d().into(), |m| $glam::Mat4::from_cols_array_2d(&m.into());
        }
    };
}

for_each_glam!(glam_impls);

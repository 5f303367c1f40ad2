//! The vector and column-major matrix types of `mint`, with the layouts of the WGSL types they stand for.
//!
//! `mint` names matrices rows first: `ColumnMatrix2x3` has 2 rows and 3 columns, which WGSL calls `mat3x2`.

use super::{
    impl_via, Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4, Scalar, Vec2, Vec3, Vec4,
};

impl_via! {
    [T: Scalar] mint::Vector2<T> => Vec2<T>, |v| <[T; 2]>::from(v).into(), |v| <[T; 2]>::from(v).into();
    [T: Scalar] mint::Vector3<T> => Vec3<T>, |v| <[T; 3]>::from(v).into(), |v| <[T; 3]>::from(v).into();
    [T: Scalar] mint::Vector4<T> => Vec4<T>, |v| <[T; 4]>::from(v).into(), |v| <[T; 4]>::from(v).into();
    [] mint::ColumnMatrix2<f32> => Mat2x2<f32>, |m| <[[f32; 2]; 2]>::from(m).into(), |m| <[[f32; 2]; 2]>::from(m).into();
    [] mint::ColumnMatrix2x3<f32> => Mat3x2<f32>, |m| <[[f32; 2]; 3]>::from(m).into(), |m| <[[f32; 2]; 3]>::from(m).into();
    [] mint::ColumnMatrix2x4<f32> => Mat4x2<f32>, |m| <[[f32; 2]; 4]>::from(m).into(), |m| <[[f32; 2]; 4]>::from(m).into();
    [] mint::ColumnMatrix3x2<f32> => Mat2x3<f32>, |m| <[[f32; 3]; 2]>::from(m).into(), |m| <[[f32; 3]; 2]>::from(m).into();
    [] mint::ColumnMatrix3<f32> => Mat3x3<f32>, |m| <[[f32; 3]; 3]>::from(m).into(), |m| <[[f32; 3]; 3]>::from(m).into();
    [] mint::ColumnMatrix3x4<f32> => Mat4x3<f32>, |m| <[[f32; 3]; 4]>::from(m).into(), |m| <[[f32; 3]; 4]>::from(m).into();
    [] mint::ColumnMatrix4x2<f32> => Mat2x4<f32>, |m| <[[f32; 4]; 2]>::from(m).into(), |m| <[[f32; 4]; 2]>::from(m).into();
    [] mint::ColumnMatrix4x3<f32> => Mat3x4<f32>, |m| <[[f32; 4]; 3]>::from(m).into(), |m| <[[f32; 4]; 3]>::from(m).into();
    [] mint::ColumnMatrix4<f32> => Mat4x4<f32>, |m| <[[f32; 4]; 4]>::from(m).into(), |m| <[[f32; 4]; 4]>::from(m).into();
}

//! A few types of a renderer as a user writes them: serialised settings, an error type, and with the
//! `bufkit` feature the GPU-side structs that a shader shares.

use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize, Debug, Clone, PartialEq)]
pub struct Settings {
    pub width: u32,
    pub height: u32,
    pub vsync: bool,
    pub title: String,
}

#[derive(thiserror::Error, Debug)]
pub enum RenderError {
    #[error("the surface is lost")]
    SurfaceLost,
    #[error("shader `{0}` failed to compile")]
    Shader(String),
    #[cfg(feature = "bufkit")]
    #[error("buffer: {0}")]
    Buffer(#[from] bufkit::Error),
}

#[cfg(feature = "bufkit")]
mod gpu {
    use bufkit::{Mat4x4, ShaderType, Vec2, Vec3, WgslStruct};

    #[derive(ShaderType, WgslStruct, Clone, Copy, Debug, Default)]
    pub struct Camera {
        pub view: Mat4x4<f32>,
        pub proj: Mat4x4<f32>,
        pub eye: Vec3<f32>,
        pub time: f32,
        pub resolution: Vec2<f32>,
    }

    #[derive(ShaderType, WgslStruct, Clone, Copy, Debug, Default)]
    pub struct Particle {
        pub position: Vec3<f32>,
        pub mass: f32,
        pub velocity: Vec2<f32>,
        pub id: u32,
    }

    #[derive(ShaderType, WgslStruct, Clone, Debug, Default)]
    pub struct Particles {
        pub time: f32,
        #[shader(size(runtime))]
        pub particles: Vec<Particle>,
    }

    pub fn upload(camera: &Camera) -> Result<Vec<u8>, super::RenderError> {
        let mut buffer = bufkit::UniformBuffer::new(Vec::new());
        buffer.write(camera)?;
        Ok(buffer.into_inner())
    }
}

#[cfg(feature = "bufkit")]
pub use gpu::*;

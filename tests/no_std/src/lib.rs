//! Types shared with shader code, in a crate without std.
#![no_std]

extern crate alloc;

use alloc::vec::Vec;
use bufkit::{ArrayLength, Error, ShaderType, StorageBuffer, UniformBuffer, Vec3, Vec4};

#[derive(ShaderType, Clone, Debug, PartialEq)]
pub struct Camera {
    pub eye: Vec3<f32>,
    pub time: f32,
    pub color: mint::Vector4<f32>,
    pub light: glam::Vec3,
    pub exposure: f32,
    pub older: glam_0_29::Vec2,
}

#[derive(ShaderType, Clone, Debug, PartialEq)]
pub struct Particle {
    pub position: Vec4<f32>,
}

#[derive(ShaderType, Clone, Debug, PartialEq)]
pub struct Particles {
    pub count: ArrayLength,
    #[shader(size(runtime))]
    pub items: Vec<Particle>,
}

/// The camera's uniform bytes.
pub fn camera_bytes(camera: &Camera) -> Result<Vec<u8>, Error> {
    let mut buffer = UniformBuffer::new(Vec::new());
    buffer.write(camera)?;
    Ok(buffer.into_inner())
}

/// The particles' storage bytes, and the value read back from them.
pub fn particles_round_trip(particles: &Particles) -> Result<(Vec<u8>, Particles), Error> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(particles)?;
    let back = buffer.create()?;
    Ok((buffer.into_inner(), back))
}

// Built with `--features check-no-std`: a crate of its own panic handler, which fails to compile with a
// duplicate `panic_impl` when anything in its dependencies links std.
#[cfg(feature = "check-no-std")]
#[panic_handler]
fn panic(_: &core::panic::PanicInfo) -> ! {
    loop {}
}

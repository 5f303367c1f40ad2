//! A crate deriving through an engine that re-exports bufkit, with no dependency of its own on bufkit.
#![deny(unused_lifetimes, unused_qualifications, single_use_lifetimes)]
#![deny(clippy::pedantic)]

use strict_framework::bufkit::{ArrayLength, ShaderSize, StorageBuffer, Vec3};
use strict_framework::{ShaderType, VertexLayout, WgslStruct};

/// A particle, and where it heads: `target` is a word WGSL reserves, so the shader calls it `target_`.
#[derive(ShaderType, WgslStruct, Debug, Clone, Copy, PartialEq)]
#[shader(crate = "::strict_framework::bufkit")]
#[wgsl(name = "ParticleData")]
pub struct Particle {
    /// Where it is.
    pub position: Vec3<f32>,
    /// Where it heads.
    #[shader(align(16))]
    #[wgsl(name = "target_")]
    pub target: Vec3<f32>,
}

/// The particles that are alive.
#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
#[shader(crate = "::strict_framework::bufkit")]
pub struct Particles {
    /// How many there are.
    pub count: ArrayLength,
    /// The particles.
    #[shader(size(runtime))]
    pub items: Vec<Particle>,
}

/// A particle drawn as an instance: its root path given with the vertex derive's own attribute.
#[derive(VertexLayout, Debug, Clone, Copy)]
#[vertex(crate = "::strict_framework::bufkit", instance)]
pub struct Sprite {
    /// Where it is drawn.
    pub position: Vec3<f32>,
    /// Its colour.
    pub color: [u8; 4],
}

/// A particle both stored and drawn: one `#[shader(crate = "...")]` serves every derive.
#[derive(ShaderType, VertexLayout, Debug, Clone, Copy)]
#[shader(crate = "::strict_framework::bufkit")]
pub struct Point {
    /// Where it is.
    pub position: Vec3<f32>,
    /// How big it is.
    pub size: f32,
}

/// Two of a kind.
#[derive(ShaderType, Debug, Clone, Copy)]
#[shader(crate = "::strict_framework::bufkit")]
pub struct Pair<T: ShaderType + ShaderSize> {
    /// The first.
    pub a: T,
    /// The second.
    #[shader(size(32))]
    pub b: T,
}

/// Particles borrowed from elsewhere.
#[derive(ShaderType, WgslStruct, Debug)]
#[shader(crate = "::strict_framework::bufkit")]
pub struct Borrowed<'a> {
    /// How many there are.
    pub count: ArrayLength,
    /// The particles.
    #[shader(size(runtime))]
    pub items: &'a [Particle],
}

/// Writes the particles and reads them back.
///
/// # Errors
///
/// When the buffer refuses them.
pub fn round_trip(particles: &Particles) -> Result<Particles, strict_framework::bufkit::Error> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(particles)?;
    buffer.create()
}

#[cfg(test)]
mod tests {
    use super::{round_trip, Particle, Particles};
    use strict_framework::bufkit::{self, ArrayLength, Vec3};

    #[test]
    fn the_types_round_trip_and_have_their_declarations() {
        let p = Particle { position: Vec3::new(1.0, 2.0, 3.0), target: Vec3::new(0.0, 1.0, 0.0) };
        let particles = Particles { count: ArrayLength, items: vec![p; 2] };
        assert_eq!(round_trip(&particles).unwrap(), particles);
        let wgsl = bufkit::wgsl_declarations::<Particles>();
        assert!(wgsl.contains("struct ParticleData") && wgsl.contains("target_: vec3<f32>"), "{}", wgsl);
        let sprite = super::Sprite { position: Vec3::new(1.0, 2.0, 3.0), color: [1, 2, 3, 4] };
        assert_eq!(bufkit::vertex_bytes(&[sprite]).len(), 16);
        assert_eq!(<super::Point as bufkit::VertexLayout>::LAYOUT.array_stride, 16);
    }

    /// A hand-written shader that knows the structs by their WGSL names, held to the Rust types.
    const SHADER: &str = "
        struct ParticleData { position: vec3<f32>, @align(16) target_: vec3<f32> }
        struct Particles { count: u32, items: array<ParticleData> }
        @group(0) @binding(0) var<storage, read_write> particles: Particles;
        @compute @workgroup_size(64)
        fn main(@builtin(global_invocation_id) id: vec3<u32>) {
            if id.x < particles.count {
                particles.items[id.x].position += particles.items[id.x].target_ * 0.1;
            }
        }
    ";

    #[test]
    fn the_shader_agrees_with_the_host_by_the_wgsl_names() {
        bufkit::naga::check::<Particles>(SHADER, "Particles").unwrap();
        bufkit::naga::check::<Particle>(SHADER, "ParticleData").unwrap();
        // A shader that kept the Rust name is told apart.
        let stale = SHADER.replace("target_", "targets");
        let err = bufkit::naga::check::<Particle>(&stale, "ParticleData").unwrap_err();
        assert!(err.to_string().contains("target_"), "{}", err);
    }
}

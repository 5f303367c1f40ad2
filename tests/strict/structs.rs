// The shader types of the crates here, the same in every edition: every attribute (the fields', the crate
// path, WGSL names), generic parameters of each kind, runtime-sized arrays with their length, borrowed, boxed
// and behind a count a shader bumps, structs that a declarative macro makes, a compile-time uniform check, and
// both derives. Each crate's root holds its edition's lines and `include!`s this file.

use bufkit::{ArrayLength, ShaderSize, ShaderType, StorageBuffer, Vec3, Vec4, WgslStruct};

/// A light, as a uniform buffer holds it.
#[derive(ShaderType, WgslStruct, Debug, Clone, Copy, PartialEq)]
pub struct Light {
    /// Where it stands.
    pub position: Vec3<f32>,
    /// How bright it is.
    #[shader(size(16))]
    pub intensity: f32,
    /// Its colour.
    #[shader(align(16))]
    pub color: Vec4<f32>,
}

/// Every light of a scene, as many as there are.
#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
pub struct Lights {
    /// The scene's ambient light.
    pub ambient: Light,
    /// The number of lights.
    pub count: ArrayLength,
    /// The lights.
    #[shader(size(runtime))]
    pub lights: Vec<Light>,
}

/// Lights borrowed from elsewhere, written as they are.
#[derive(ShaderType, WgslStruct, Debug)]
pub struct Borrowed<'a> {
    /// The number of lights.
    pub count: ArrayLength,
    /// The lights.
    #[shader(size(runtime))]
    pub lights: &'a [Light],
}

/// Two of one kind and a few more.
#[derive(ShaderType, Debug, Clone, Copy)]
pub struct Pair<T: ShaderType + ShaderSize, const N: usize> {
    /// The first.
    pub a: T,
    /// The second, on a boundary of its own.
    #[shader(align(16), size(32))]
    pub b: T,
    /// More of them.
    pub more: [T; N],
}

/// Borrowed items of any fixed-size type.
#[derive(ShaderType, Debug)]
pub struct Bounded<'a, T>
where
    T: ShaderType + ShaderSize + Copy,
{
    /// The first.
    pub a: u32,
    /// The items.
    #[shader(size(runtime))]
    pub rest: &'a [T],
}

/// Hits a shader appends behind a count it bumps, in a boxed slice of room.
#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
#[shader(crate = "::bufkit")]
#[wgsl(name = "HitList")]
#[repr(C)]
pub struct Hits {
    /// How many the shader appended.
    #[wgsl(name = "count_")]
    pub count: bufkit::AtomicCount,
    /// The room for them.
    #[shader(size(runtime))]
    pub items: Box<[Light]>,
}

const _: () = bufkit::assert_uniform::<Light>();

macro_rules! shader_struct {
    ($(#[$meta:meta])* $name:ident { $($(#[$field_meta:meta])* $field:ident: $ty:ty),* $(,)? }) => {
        $(#[$meta])*
        #[derive(ShaderType, WgslStruct, Debug, Clone, Copy, PartialEq)]
        pub struct $name {
            $($(#[$field_meta])* pub $field: $ty),*
        }
    };
}

shader_struct! {
    /// A struct a macro made.
    Made {
        /// The first.
        x: f32,
        /// The second.
        #[shader(size(8))]
        y: u32,
        /// The third.
        #[shader(align(16))]
        z: Vec3<f32>,
    }
}

/// Writes the lights and reads them back.
///
/// # Errors
///
/// When the buffer refuses them.
pub fn round_trip(lights: &Lights) -> Result<Lights, bufkit::Error> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(lights)?;
    buffer.create()
}

/// The shader's declarations of the structs.
#[must_use]
pub fn declarations() -> String {
    bufkit::WgslDeclarations::new().with::<Lights>().with::<Borrowed<'_>>().with::<Made>().with::<Hits>().to_string()
}

#[cfg(test)]
mod tests {
    use super::{declarations, round_trip, Light, Lights};
    use bufkit::{ArrayLength, Vec3, Vec4};

    #[test]
    fn the_types_round_trip_and_have_their_declarations() {
        let light = Light { position: Vec3::new(1.0, 2.0, 3.0), intensity: 4.0, color: Vec4::new(0.5, 0.5, 0.5, 1.0) };
        let lights = Lights { ambient: light, count: ArrayLength, lights: vec![light; 3] };
        assert_eq!(round_trip(&lights).unwrap(), lights);
        let wgsl = declarations();
        assert!(wgsl.contains("struct Lights"), "{}", wgsl);
        assert!(wgsl.contains("struct Made"), "{}", wgsl);
        assert!(wgsl.contains("struct HitList") && wgsl.contains("count_: atomic<u32>"), "{}", wgsl);
    }
}

/// A vertex of a mesh, with a colour per vertex.
#[derive(bufkit::VertexLayout, Debug, Clone, Copy, PartialEq)]
pub struct MeshVertex {
    /// Where it stands.
    pub position: Vec3<f32>,
    /// Its colour.
    pub color: bufkit::vertex::Unorm8x4,
}

/// One instance of a mesh, in the second vertex buffer.
#[derive(bufkit::VertexLayout, Debug)]
#[vertex(instance, location(2))]
pub struct MeshInstance<'a> {
    /// Where the mesh is drawn.
    pub offset: [f32; 2],
    /// Its layer.
    #[vertex(location(7))]
    pub layer: u16,
    /// Its tag.
    pub tag: &'a u32,
}

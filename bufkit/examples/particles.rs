//! A camera for a uniform buffer and a particle system for a storage buffer, as a renderer would feed them to
//! a compute shader. The shader's struct declarations are derived from the Rust structs (`WgslStruct`) and
//! prepended to its code, so the two cannot drift apart; with the `naga` feature the example also has the
//! assembled shader validated by naga and its structs checked against the Rust types.
//!
//! The particles are then drawn as instances: a vertex buffer of a quad's corners and an instance buffer of
//! the particles' positions, sizes and colours, both written by bufkit from `VertexLayout` structs, whose
//! WGSL input structs are the render shader's; with `naga` its vertex stage is checked against both buffers.
//!
//! Run with `cargo run -p bufkit --example particles --features naga` (or without the feature, which skips
//! the check).

use bufkit::vertex::{Float16, Unorm8x4};
use bufkit::{
    ArrayLength, Mat4x4, ShaderType, StorageBuffer, StructMetadata, UniformBuffer, Vec2, Vec3, Vec4, VertexLayout,
    WgslDeclarations, WgslStruct,
};

/// The shader's code after the declarations: one step of a particle simulation.
const SIMULATION: &str = "
@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var<storage, read_write> particles: Particles;

@compute @workgroup_size(64)
fn simulate(@builtin(global_invocation_id) id: vec3<u32>) {
    let i = id.x;
    if i >= particles.count { return; }
    var p = particles.items[i];
    p.velocity += particles.gravity * camera.time;
    p.position += p.velocity * camera.time;
    p.age += camera.time;
    p.color = vec4<f32>(p.color.rgb * camera.exposure * vec3<f32>(camera.tint, 1.0), p.color.a);
    particles.items[i] = p;
}
";

/// The render shader's code after the declarations: each instance a quad around its particle.
const DRAW: &str = "
@group(0) @binding(0) var<uniform> camera: Camera;

struct Varyings {
    @builtin(position) clip: vec4<f32>,
    @location(0) color: vec4<f32>,
}

@vertex
fn vs_main(corner: Corner, particle: ParticleInstance) -> Varyings {
    let world = particle.position + vec3<f32>(corner.offset * particle.size, 0.0);
    return Varyings(camera.view_proj * vec4<f32>(world, 1.0), particle.color);
}

@fragment
fn fs_main(in: Varyings) -> @location(0) vec4<f32> {
    return in.color;
}
";

/// A corner of the quad drawn for every particle: the per-vertex buffer.
#[derive(VertexLayout, Clone, Copy)]
struct Corner {
    offset: Vec2<f32>,
}

/// What the draw needs of a particle: the per-instance buffer, locations after the corner's.
#[derive(VertexLayout, Clone, Copy)]
#[vertex(instance, location(1))]
struct ParticleInstance {
    position: Vec3<f32>,
    size: Float16,
    color: Unorm8x4,
}

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Camera {
    view_proj: Mat4x4<f32>,
    position: Vec3<f32>,
    time: f32,
    exposure: f32,
    #[shader(align(16))]
    tint: Vec2<f32>,
    #[shader(size(16))]
    frame: u32,
}

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Particle {
    position: Vec3<f32>,
    mass: f32,
    velocity: Vec3<f32>,
    age: f32,
    color: Vec4<f32>,
}

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Particles {
    count: ArrayLength,
    gravity: Vec3<f32>,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}

/// Prints a struct's layout: alignment, minimum size, and every field's offset, size and padding.
fn print_layout<T: ShaderType<ExtraMetadata = StructMetadata<N>>, const N: usize>(name: &str, fields: [&str; N]) {
    let m = T::METADATA;
    println!("{name}: alignment {}, minimum size {}", m.alignment().get(), m.min_size().get());
    println!("  {:<10} {:>6} {:>6} {:>8}", "field", "offset", "size", "padding");
    for (i, field) in fields.iter().enumerate() {
        let end = if i + 1 < N { m.offset(i + 1) } else { m.min_size().get() };
        let size = end - m.offset(i) - m.padding(i);
        let note = if i + 1 == N && name == "Particles" { "  (runtime-sized: one element shown)" } else { "" };
        println!("  {:<10} {:>6} {:>6} {:>8}{note}", field, m.offset(i), size, m.padding(i));
    }
    println!();
}

fn hex_dump(bytes: &[u8], rows: usize) {
    for (row, chunk) in bytes.chunks(16).take(rows).enumerate() {
        let hex: Vec<String> = chunk.iter().map(|b| format!("{b:02x}")).collect();
        println!("  {:04x}: {}", row * 16, hex.join(" "));
    }
    if bytes.len() > rows * 16 {
        println!("  ... ({} bytes in all)", bytes.len());
    }
    println!();
}

/// Validates the assembled shader with naga (the shader compiler of wgpu) and checks each of its structs
/// against the Rust type it was derived from.
#[cfg(feature = "naga")]
fn check_shader(shader: &str) {
    use bufkit::naga::check;
    check::<Camera>(shader, "Camera").unwrap();
    check::<Particles>(shader, "Particles").unwrap();
    validate(shader);
    println!("naga validates the shader, and its structs agree with the Rust types.\n");
}

/// Has naga (the shader compiler of wgpu) parse and validate `shader`, panicking with its message.
#[cfg(feature = "naga")]
fn validate(shader: &str) {
    let module = naga::front::wgsl::parse_str(shader).unwrap_or_else(|e| panic!("{}", e.emit_to_string(shader)));
    naga::valid::Validator::new(naga::valid::ValidationFlags::all(), naga::valid::Capabilities::empty())
        .validate(&module)
        .unwrap_or_else(|e| panic!("{}", e.emit_to_string(shader)));
}

#[cfg(not(feature = "naga"))]
fn check_shader(_: &str) {
    println!("(with `--features naga`, the shader is validated and its structs checked against the Rust types)\n");
}

/// Validates the render shader, and checks its vertex stage against the two vertex buffers.
#[cfg(feature = "naga")]
fn check_draw(shader: &str) {
    bufkit::naga::check::<Camera>(shader, "Camera").unwrap();
    bufkit::naga::check_vertex::<(Corner, ParticleInstance)>(shader, "vs_main").unwrap();
    validate(shader);
    println!("naga validates the render shader, and its vertex stage reads what the two buffers give.\n");
}

#[cfg(not(feature = "naga"))]
fn check_draw(_: &str) {
    println!("(with `--features naga`, the render shader's vertex stage is checked against its buffers)\n");
}

/// Prints a vertex buffer's layout: stride, step mode, and every attribute's location, format and offset.
fn print_vertex_layout<V: VertexLayout>(name: &str) {
    let l = V::LAYOUT;
    println!("{name}: stride {}, one element per {:?}", l.array_stride, l.step_mode);
    println!("  {:<10} {:<12} {:>6}", "location", "format", "offset");
    for a in l.attributes {
        println!("  {:<10} {:<12} {:>6}", a.shader_location, a.format.webgpu_name(), a.offset);
    }
    println!();
}

fn main() -> Result<(), bufkit::Error> {
    // The shader: the derived declarations (Particle once, before Particles), then its code.
    let shader = WgslDeclarations::new().with::<Camera>().with::<Particles>().to_string() + SIMULATION;
    println!("The compute shader, its structs derived from the Rust ones:\n\n{shader}");
    check_shader(&shader);

    print_layout::<Camera, 6>("Camera", ["view_proj", "position", "time", "exposure", "tint", "frame"]);
    print_layout::<Particle, 5>("Particle", ["position", "mass", "velocity", "age", "color"]);
    print_layout::<Particles, 3>("Particles", ["count", "gravity", "items"]);

    let camera = Camera {
        view_proj: Mat4x4::from([
            [1.0, 0.0, 0.0, 0.0],
            [0.0, 1.0, 0.0, 0.0],
            [0.0, 0.0, 1.0, 0.0],
            [0.0, 0.0, -5.0, 1.0],
        ]),
        position: Vec3::new(0.0, 2.0, 5.0),
        time: 1.5,
        exposure: 0.8,
        tint: Vec2::new(1.0, 0.5),
        frame: 42,
    };
    // A uniform buffer checks the uniform address space's rules for Camera before writing it.
    let mut uniform = UniformBuffer::new(Vec::new());
    uniform.write(&camera)?;
    println!("Camera in a uniform buffer ({} bytes), from offset 64:", uniform.as_ref().len());
    hex_dump(&uniform.as_ref()[64..], 4);

    let particles = Particles {
        count: ArrayLength,
        gravity: Vec3::new(0.0, -9.81, 0.0),
        items: (0..3)
            .map(|i| Particle {
                position: Vec3::new(i as f32, 0.0, 0.0),
                mass: 1.0 + i as f32,
                velocity: Vec3::new(0.0, 1.0, 0.0),
                age: 0.0,
                color: Vec4::new(1.0, 0.5, 0.25, 1.0),
            })
            .collect(),
    };
    let mut storage = StorageBuffer::new(Vec::new());
    storage.write(&particles)?;
    println!("Particles in a storage buffer ({} bytes; the count, 3, comes first):", storage.as_ref().len());
    hex_dump(storage.as_ref(), 5);

    // The draw: four corners of a quad, and one instance per particle.
    let draw =
        WgslDeclarations::new().with::<Camera>().with_vertex::<Corner>().with_vertex::<ParticleInstance>().to_string()
            + DRAW;
    println!("The render shader, its vertex inputs derived from the vertex structs:\n\n{draw}");
    check_draw(&draw);
    print_vertex_layout::<Corner>("Corner");
    print_vertex_layout::<ParticleInstance>("ParticleInstance");
    let corners = [[-1.0, -1.0], [1.0, -1.0], [-1.0, 1.0], [1.0, 1.0]].map(|c| Corner { offset: Vec2::from(c) });
    let instances: Vec<ParticleInstance> = particles
        .items
        .iter()
        .map(|p| ParticleInstance {
            position: p.position,
            size: Float16::from([0.05 * p.mass]),
            color: Unorm8x4::from(p.color.to_array()),
        })
        .collect();
    let corner_bytes = bufkit::vertex_bytes(&corners);
    let instance_bytes = bufkit::vertex_bytes(&instances);
    println!(
        "A triangle strip of {} corners ({} bytes), drawn {} times from the instance buffer ({} bytes):",
        corners.len(),
        corner_bytes.len(),
        instances.len(),
        instance_bytes.len()
    );
    hex_dump(&instance_bytes, 3);

    let camera_back: Camera = uniform.create()?;
    let particles_back: Particles = storage.create()?;
    assert_eq!(camera_back, camera);
    assert_eq!(particles_back, particles);
    println!(
        "read back: camera {:?} at {:?}, {} particles, the last at {:?}",
        camera_back.frame,
        camera_back.position,
        particles_back.items.len(),
        particles_back.items[2].position
    );
    Ok(())
}

//! The code of bufkit's wgpu guide (`bufkit::guide`), run on the device: each code block of the guide is
//! a run of lines of this file, which the last test checks, so the guide shows code that compiles and works.

use std::error::Error;

use bufkit::{
    ArrayLength, CalculateSizeFor, DynamicUniformBuffer, Mat4x4, ShaderSize, ShaderType, StorageBuffer, Vec3, Vec4,
};

#[derive(ShaderType, Clone, Debug, PartialEq)]
struct Camera {
    view_proj: Mat4x4<f32>,
    eye: Vec3<f32>,
    time: f32,
}

#[derive(ShaderType, Clone, Debug, PartialEq)]
struct Particle {
    position: Vec3<f32>,
    mass: f32,
}

#[derive(ShaderType, Clone, Debug, PartialEq)]
struct Particles {
    count: ArrayLength,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}

const SHADER: &str = r#"
struct Camera { view_proj: mat4x4<f32>, eye: vec3<f32>, time: f32 }
struct Particle { position: vec3<f32>, mass: f32 }
struct Particles { count: u32, items: array<Particle> }
@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var<storage, read_write> particles: Particles;
@compute @workgroup_size(64)
fn main(@builtin(global_invocation_id) id: vec3<u32>) {
    if (id.x < particles.count) {
        particles.items[id.x].position += camera.eye * camera.time;
    }
}
"#;

const GUIDE: &str = include_str!("../../bufkit/src/guide.rs");

fn device() -> (wgpu::Device, wgpu::Queue) {
    let mut desc = wgpu::InstanceDescriptor::new_without_display_handle();
    desc.backends = wgpu::Backends::VULKAN;
    let instance = wgpu::Instance::new(desc);
    let adapter = pollster::block_on(instance.request_adapter(&wgpu::RequestAdapterOptions::default()))
        .expect("a Vulkan adapter (mesa-vulkan-drivers and libvulkan1 give a software one)");
    let limits = wgpu::Limits::default().using_resolution(adapter.limits());
    pollster::block_on(
        adapter.request_device(&wgpu::DeviceDescriptor { required_limits: limits, ..Default::default() }),
    )
    .expect("a device")
}

fn run(
    device: &wgpu::Device,
    queue: &wgpu::Queue,
    views: &[Camera],
    particles: &Particles,
) -> Result<Particles, Box<dyn Error>> {
    let layout = device.create_bind_group_layout(&wgpu::BindGroupLayoutDescriptor {
        label: Some("frame"),
        entries: &[
            wgpu::BindGroupLayoutEntry {
                binding: 0,
                visibility: wgpu::ShaderStages::COMPUTE,
                ty: wgpu::BindingType::Buffer {
                    ty: wgpu::BufferBindingType::Uniform,
                    has_dynamic_offset: true,
                    // A struct of fixed size: exactly its size.
                    min_binding_size: Some(Camera::SHADER_SIZE),
                },
                count: None,
            },
            wgpu::BindGroupLayoutEntry {
                binding: 1,
                visibility: wgpu::ShaderStages::COMPUTE,
                ty: wgpu::BindingType::Buffer {
                    ty: wgpu::BufferBindingType::Storage { read_only: false },
                    has_dynamic_offset: false,
                    // A struct ending in a runtime-sized array: its size with one element.
                    min_binding_size: Some(Particles::min_size()),
                },
                count: None,
            },
        ],
    });

    const CAPACITY: u64 = 1000;
    let particles_buffer = device.create_buffer(&wgpu::BufferDescriptor {
        label: Some("particles"),
        size: Particles::calculate_size_for(CAPACITY).get(),
        usage: wgpu::BufferUsages::STORAGE | wgpu::BufferUsages::COPY_DST | wgpu::BufferUsages::COPY_SRC,
        mapped_at_creation: false,
    });

    let mut storage = StorageBuffer::new(Vec::new());
    storage.write(particles)?;
    queue.write_buffer(&particles_buffer, 0, storage.as_ref());

    let alignment = device.limits().min_uniform_buffer_offset_alignment;
    let mut cameras = DynamicUniformBuffer::new_with_alignment(Vec::new(), alignment);
    let offsets = views.iter().map(|view| cameras.write(view)).collect::<Result<Vec<u32>, _>>()?;
    let cameras_buffer = device.create_buffer(&wgpu::BufferDescriptor {
        label: Some("cameras"),
        size: cameras.as_ref().len() as u64,
        usage: wgpu::BufferUsages::UNIFORM | wgpu::BufferUsages::COPY_DST,
        mapped_at_creation: false,
    });
    queue.write_buffer(&cameras_buffer, 0, cameras.as_ref());

    let bind_group = device.create_bind_group(&wgpu::BindGroupDescriptor {
        label: Some("frame"),
        layout: &layout,
        entries: &[
            wgpu::BindGroupEntry {
                binding: 0,
                // Each dynamic offset shows the shader one camera's bytes.
                resource: wgpu::BindingResource::Buffer(wgpu::BufferBinding {
                    buffer: &cameras_buffer,
                    offset: 0,
                    size: Some(Camera::SHADER_SIZE),
                }),
            },
            wgpu::BindGroupEntry { binding: 1, resource: particles_buffer.as_entire_binding() },
        ],
    });

    let module = device.create_shader_module(wgpu::ShaderModuleDescriptor {
        label: Some("guide"),
        source: wgpu::ShaderSource::Wgsl(SHADER.into()),
    });
    let pipeline_layout = device.create_pipeline_layout(&wgpu::PipelineLayoutDescriptor {
        label: None,
        bind_group_layouts: &[Some(&layout)],
        immediate_size: 0,
    });
    let pipeline = device.create_compute_pipeline(&wgpu::ComputePipelineDescriptor {
        label: Some("guide"),
        layout: Some(&pipeline_layout),
        module: &module,
        entry_point: Some("main"),
        compilation_options: Default::default(),
        cache: None,
    });

    let readback = device.create_buffer(&wgpu::BufferDescriptor {
        label: Some("read back"),
        size: particles_buffer.size(),
        usage: wgpu::BufferUsages::MAP_READ | wgpu::BufferUsages::COPY_DST,
        mapped_at_creation: false,
    });
    let mut encoder = device.create_command_encoder(&wgpu::CommandEncoderDescriptor { label: None });
    {
        let mut pass = encoder.begin_compute_pass(&wgpu::ComputePassDescriptor::default());
        pass.set_pipeline(&pipeline);
        for &offset in &offsets {
            pass.set_bind_group(0, &bind_group, &[offset]);
            pass.dispatch_workgroups(CAPACITY.div_ceil(64) as u32, 1, 1);
        }
    }

    encoder.copy_buffer_to_buffer(&particles_buffer, 0, &readback, 0, readback.size());
    queue.submit([encoder.finish()]);
    readback.map_async(wgpu::MapMode::Read, .., |mapped| mapped.expect("mapping the read-back buffer"));
    device.poll(wgpu::PollType::wait_indefinitely())?;
    let result: Particles = bufkit::from_bytes(&readback.get_mapped_range(..)?)?;
    readback.unmap();

    Ok(result)
}

#[test]
fn the_guide_runs_on_the_device() {
    let (device, queue) = device();
    let view_proj = Mat4x4::from_cols([Vec4::new(1.0, 0.0, 0.0, 0.0); 4]);
    let views = [
        Camera { view_proj, eye: Vec3::new(1.0, 0.0, 0.0), time: 1.0 },
        Camera { view_proj, eye: Vec3::new(0.0, 1.0, 0.0), time: 2.0 },
    ];
    let particles = Particles {
        count: ArrayLength,
        items: (0..3).map(|i| Particle { position: Vec3::new(i as f32, 0.0, 0.0), mass: 1.0 + i as f32 }).collect(),
    };
    let result = run(&device, &queue, &views, &particles).unwrap();
    let want: Vec<Particle> = particles
        .items
        .iter()
        .map(|p| Particle { position: Vec3::new(p.position.x + 1.0, 2.0, 0.0), mass: p.mass })
        .collect();
    assert_eq!(result.items, want, "each dispatch saw its own camera, and the particles came back");
}

/// The guide's code blocks, each a list of lines with their indentation taken off.
fn guide_blocks() -> Vec<Vec<String>> {
    let mut blocks = Vec::new();
    let mut current: Option<Vec<String>> = None;
    for line in GUIDE.lines() {
        let Some(doc) = line.strip_prefix("//!") else { continue };
        let doc = doc.strip_prefix(' ').unwrap_or(doc);
        match (&mut current, doc.trim()) {
            (None, "```rust,ignore") => current = Some(Vec::new()),
            (Some(_), "```") => blocks.push(current.take().unwrap()),
            (Some(block), text) => block.push(text.to_string()),
            (None, _) => {}
        }
    }
    blocks
}

#[test]
fn every_code_block_of_the_guide_is_code_of_this_file() {
    let source: Vec<&str> = include_str!("wgpu_guide.rs").lines().map(str::trim).collect();
    let blocks = guide_blocks();
    assert!(blocks.len() >= 5, "the guide's code blocks were not found");
    for block in blocks {
        let found = source.windows(block.len()).any(|w| w.iter().zip(&block).all(|(a, b)| a == b));
        assert!(found, "a code block of the guide is not in tests/wgpu_guide.rs:\n{}", block.join("\n"));
    }
}

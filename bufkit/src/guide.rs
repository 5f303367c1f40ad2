//! Using bufkit with wgpu: binding sizes, buffer sizes, dynamic offsets, uploads and read-back.
//!
//! The types below are shared by the host and this WGSL shader:
//!
//! ```wgsl
//! struct Camera { view_proj: mat4x4<f32>, eye: vec3<f32>, time: f32 }
//! struct Particle { position: vec3<f32>, mass: f32 }
//! struct Particles { count: u32, items: array<Particle> }
//! @group(0) @binding(0) var<uniform> camera: Camera;
//! @group(0) @binding(1) var<storage, read_write> particles: Particles;
//! ```
//!
//! On the host, one derive each; `ArrayLength` is the `u32` that holds the array's length, filled in when
//! the struct is written:
//!
//! ```
//! use bufkit::{ArrayLength, CalculateSizeFor, Mat4x4, ShaderSize, ShaderType, Vec3};
//!
//! #[derive(ShaderType)]
//! struct Camera {
//!     view_proj: Mat4x4<f32>,
//!     eye: Vec3<f32>,
//!     time: f32,
//! }
//!
//! #[derive(ShaderType)]
//! struct Particle {
//!     position: Vec3<f32>,
//!     mass: f32,
//! }
//!
//! #[derive(ShaderType)]
//! struct Particles {
//!     count: ArrayLength,
//!     #[shader(size(runtime))]
//!     items: Vec<Particle>,
//! }
//!
//! assert_eq!(Camera::SHADER_SIZE.get(), 80);
//! assert_eq!(Particles::min_size().get(), 32); // the count at 0, one element at 16
//! assert_eq!(Particles::calculate_size_for(1000).get(), 16 + 1000 * 16);
//! ```
//!
//! The wgpu code of this page runs on a device in the repository's GPU tests (`gpu-tests/tests/wgpu_guide.rs`),
//! against wgpu 31.
//!
//! # Binding sizes from the type
//!
//! `min_binding_size` is a `NonZeroU64`, which is what the traits give: [`ShaderSize::SHADER_SIZE`] for a
//! struct of fixed size, [`ShaderType::min_size`] (one element of the array) for a struct that ends in a
//! runtime-sized array.
//!
//! ```rust,ignore
//! let layout = device.create_bind_group_layout(&wgpu::BindGroupLayoutDescriptor {
//!     label: Some("frame"),
//!     entries: &[
//!         wgpu::BindGroupLayoutEntry {
//!             binding: 0,
//!             visibility: wgpu::ShaderStages::COMPUTE,
//!             ty: wgpu::BindingType::Buffer {
//!                 ty: wgpu::BufferBindingType::Uniform,
//!                 has_dynamic_offset: true,
//!                 // A struct of fixed size: exactly its size.
//!                 min_binding_size: Some(Camera::SHADER_SIZE),
//!             },
//!             count: None,
//!         },
//!         wgpu::BindGroupLayoutEntry {
//!             binding: 1,
//!             visibility: wgpu::ShaderStages::COMPUTE,
//!             ty: wgpu::BindingType::Buffer {
//!                 ty: wgpu::BufferBindingType::Storage { read_only: false },
//!                 has_dynamic_offset: false,
//!                 // A struct ending in a runtime-sized array: its size with one element.
//!                 min_binding_size: Some(Particles::min_size()),
//!             },
//!             count: None,
//!         },
//!     ],
//! });
//! ```
//!
//! # A buffer for a runtime-sized struct
//!
//! A storage buffer that will hold up to `CAPACITY` elements needs
//! [`calculate_size_for(CAPACITY)`](CalculateSizeFor::calculate_size_for) bytes: the fields before the array,
//! the elements at their stride, and the struct's trailing padding.
//!
//! ```rust,ignore
//! const CAPACITY: u64 = 1000;
//! let particles_buffer = device.create_buffer(&wgpu::BufferDescriptor {
//!     label: Some("particles"),
//!     size: Particles::calculate_size_for(CAPACITY).get(),
//!     usage: wgpu::BufferUsages::STORAGE | wgpu::BufferUsages::COPY_DST | wgpu::BufferUsages::COPY_SRC,
//!     mapped_at_creation: false,
//! });
//! ```
//!
//! # Writing with `queue.write_buffer`
//!
//! A buffer's bytes are a `&[u8]` ([`AsRef<[u8]>`](AsRef)), as `write_buffer` takes them. Writing fewer
//! elements than the capacity is fine: the `ArrayLength` tells the shader how many there are.
//!
//! ```rust,ignore
//! let mut storage = StorageBuffer::new(Vec::new());
//! storage.write(particles)?;
//! queue.write_buffer(&particles_buffer, 0, storage.as_ref());
//! ```
//!
//! For a single value, [`to_bytes`](crate::to_bytes) does the same in one line:
//! `queue.write_buffer(&buffer, 0, &bufkit::to_bytes(&value)?)`.
//!
//! # Dynamic offsets from the device's alignment limit
//!
//! A dynamic buffer takes the device's limit as it is (a `u32`) and gives each value's offset as the `u32`
//! that `set_bind_group` takes. The bind group's entry shows the shader one value's bytes at a time.
//!
//! ```rust,ignore
//! let alignment = device.limits().min_uniform_buffer_offset_alignment;
//! let mut cameras = DynamicUniformBuffer::new_with_alignment(Vec::new(), alignment);
//! let offsets = views.iter().map(|view| cameras.write(view)).collect::<Result<Vec<u32>, _>>()?;
//! let cameras_buffer = device.create_buffer(&wgpu::BufferDescriptor {
//!     label: Some("cameras"),
//!     size: cameras.as_ref().len() as u64,
//!     usage: wgpu::BufferUsages::UNIFORM | wgpu::BufferUsages::COPY_DST,
//!     mapped_at_creation: false,
//! });
//! queue.write_buffer(&cameras_buffer, 0, cameras.as_ref());
//! ```
//!
//! ```rust,ignore
//! wgpu::BindGroupEntry {
//!     binding: 0,
//!     // Each dynamic offset shows the shader one camera's bytes.
//!     resource: wgpu::BindingResource::Buffer(wgpu::BufferBinding {
//!         buffer: &cameras_buffer,
//!         offset: 0,
//!         size: Some(Camera::SHADER_SIZE),
//!     }),
//! },
//! ```
//!
//! ```rust,ignore
//! for &offset in &offsets {
//!     pass.set_bind_group(0, &bind_group, &[offset]);
//!     pass.dispatch_workgroups(CAPACITY.div_ceil(64) as u32, 1, 1);
//! }
//! ```
//!
//! A [`DynamicStorageBuffer`](crate::DynamicStorageBuffer) does the same for storage bindings, with
//! `min_storage_buffer_offset_alignment`.
//!
//! A buffer kept from frame to frame starts over with `clear`, which empties a `Vec<u8>` (keeping its
//! memory), so that no values of a longer earlier frame stay behind:
//!
//! ```
//! # use bufkit::{DynamicUniformBuffer, Vec4};
//! let mut cameras = DynamicUniformBuffer::new_with_alignment(Vec::new(), 256);
//! for frame in 0..2u32 {
//!     cameras.clear();
//!     assert_eq!(cameras.write(&Vec4::new(frame, 0, 0, 0))?, 0);
//! }
//! # Ok::<(), bufkit::Error>(())
//! ```
//!
//! # Reading back from a mapped range
//!
//! Copy the storage buffer into one the host can map, map it, and create the value from the mapped bytes
//! (a `BufferView` derefs to `[u8]`). A runtime-sized array reads as many elements as its `ArrayLength`
//! says, whatever the buffer's capacity.
//!
//! ```rust,ignore
//! encoder.copy_buffer_to_buffer(&particles_buffer, 0, &readback, 0, readback.size());
//! queue.submit([encoder.finish()]);
//! readback.map_async(wgpu::MapMode::Read, .., |mapped| mapped.expect("mapping the read-back buffer"));
//! device.poll(wgpu::PollType::wait_indefinitely())?;
//! let result: Particles = bufkit::from_bytes(&readback.get_mapped_range(..)?)?;
//! readback.unmap();
//! ```
//!
//! To read into an existing value instead (reusing its `Vec`), wrap the bytes:
//! `StorageBuffer::new(&*view).read(&mut particles)?`.

#[allow(unused_imports)]
use crate::{CalculateSizeFor, ShaderSize, ShaderType};

//! A headless compute harness: one device, bindings at group 0 filled from byte slices, one dispatch,
//! and the bytes of chosen bindings copied back to the host; and its vertex-stage form: vertex buffers, one
//! draw, and what the vertex shader wrote.
//!
//! Every wait is bounded, so a lost device or a driver that never signals ends in an error, not a hang.

use std::sync::mpsc;
use std::time::Duration;

use wgpu::util::DeviceExt;

/// How long one submission or one mapping may take before the harness gives up. llvmpipe runs these
/// tiny dispatches in milliseconds; the bound only exists so that a broken driver cannot stall CI.
const WAIT_LIMIT: Duration = Duration::from_secs(60);

/// The address space a binding is declared in, as the shader sees it.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Space {
    Uniform,
    /// `var<storage, read>`
    StorageRead,
    /// `var<storage, read_write>`
    StorageReadWrite,
}

/// One binding of group 0. Bindings are numbered by their position in the slice handed to [`Gpu::run`].
#[derive(Clone, Debug)]
pub struct Binding {
    pub space: Space,
    /// Initial contents. Its length is the buffer's size, rounded up to the 4-byte copy granule.
    pub bytes: Vec<u8>,
    /// `Some(size)` binds a window of `size` bytes whose start is given per dispatch as a dynamic offset;
    /// `None` binds the whole of `bytes` (exactly its length, which `arrayLength` observes).
    pub dynamic_size: Option<u64>,
    /// Copy the buffer back after the dispatch.
    pub read_back: bool,
}

impl Binding {
    pub fn uniform(bytes: impl Into<Vec<u8>>) -> Self {
        Self { space: Space::Uniform, bytes: bytes.into(), dynamic_size: None, read_back: false }
    }

    pub fn storage(bytes: impl Into<Vec<u8>>) -> Self {
        Self { space: Space::StorageRead, bytes: bytes.into(), dynamic_size: None, read_back: false }
    }

    /// A zero-filled read-write buffer of `len` bytes that is read back: where shaders put their results.
    pub fn output(len: usize) -> Self {
        Self { space: Space::StorageReadWrite, bytes: vec![0; len], dynamic_size: None, read_back: true }
    }

    /// A read-write buffer of `words` u32 words, zero-filled and read back.
    pub fn output_words(words: usize) -> Self {
        Self::output(words * 4)
    }

    pub fn dynamic(mut self, window: u64) -> Self {
        self.dynamic_size = Some(window);
        self
    }
}

pub struct Gpu {
    device: wgpu::Device,
    queue: wgpu::Queue,
    info: wgpu::AdapterInfo,
    limits: wgpu::Limits,
}

impl Gpu {
    /// Opens the first Vulkan adapter (llvmpipe on a machine without a GPU) with its default limits.
    pub fn new() -> Result<Self, String> {
        let mut desc = wgpu::InstanceDescriptor::new_without_display_handle();
        desc.backends = wgpu::Backends::VULKAN;
        let instance = wgpu::Instance::new(desc);
        let adapter =
            pollster::block_on(instance.request_adapter(&wgpu::RequestAdapterOptions::default())).map_err(|e| {
                format!(
                    "no Vulkan adapter ({e}); on Debian the software one comes with mesa-vulkan-drivers and libvulkan1"
                )
            })?;
        let info = adapter.get_info();
        let mut limits = wgpu::Limits::default().using_resolution(adapter.limits());
        // The vertex-stage tests read many attributes at once and write what they read from the vertex
        // shader; both where the adapter offers them (llvmpipe does).
        limits.max_vertex_attributes = adapter.limits().max_vertex_attributes;
        let (device, queue) = pollster::block_on(adapter.request_device(&wgpu::DeviceDescriptor {
            label: Some("bufkit gpu tests"),
            required_limits: limits.clone(),
            required_features: adapter.features() & wgpu::Features::VERTEX_WRITABLE_STORAGE,
            ..Default::default()
        }))
        .map_err(|e| format!("device request failed on {}: {e}", info.name))?;
        Ok(Self { device, queue, info, limits })
    }

    /// Like [`Gpu::new`], for tests: a missing device is a failure, not a skip, so CI cannot pass
    /// without having run anything on the GPU.
    pub fn open() -> Self {
        Self::new().unwrap_or_else(|e| panic!("{e}"))
    }

    pub fn info(&self) -> &wgpu::AdapterInfo {
        &self.info
    }

    pub fn min_uniform_offset_alignment(&self) -> u32 {
        self.limits.min_uniform_buffer_offset_alignment
    }

    pub fn min_storage_offset_alignment(&self) -> u32 {
        self.limits.min_storage_buffer_offset_alignment
    }

    /// Compiles `shader` (WGSL, entry point `main`), binds `bindings` at group 0 in order, dispatches
    /// one workgroup with the given dynamic offsets (one per dynamic binding, in binding order), and
    /// returns the contents of every binding marked `read_back`, in binding order.
    ///
    /// Shader compilation, validation and device errors come back as `Err` with the driver's text.
    pub fn run(&self, shader: &str, bindings: &[Binding], dynamic_offsets: &[u32]) -> Result<Vec<Vec<u8>>, String> {
        let scope = self.device.push_error_scope(wgpu::ErrorFilter::Validation);
        let result = self.record_and_submit(shader, bindings, dynamic_offsets);
        if let Some(e) = pollster::block_on(scope.pop()) {
            return Err(format!("validation error: {e}"));
        }
        let staging = result?;
        staging.into_iter().map(|(buffer, len)| self.read_buffer(&buffer, len)).collect()
    }

    /// [`Gpu::run`] for the common shape: `inputs`, then one output of `words` u32 words as the last
    /// binding; returns the output words.
    pub fn run_words(
        &self,
        shader: &str,
        inputs: &[Binding],
        words: usize,
        dynamic_offsets: &[u32],
    ) -> Result<Vec<u32>, String> {
        let mut bindings = inputs.to_vec();
        bindings.push(Binding::output_words(words));
        let read = self.run(shader, &bindings, dynamic_offsets)?;
        let out = read.last().ok_or("the output binding was not read back")?;
        Ok(words_of(out))
    }

    fn record_and_submit(
        &self,
        shader: &str,
        bindings: &[Binding],
        dynamic_offsets: &[u32],
    ) -> Result<Vec<(wgpu::Buffer, u64)>, String> {
        let device = &self.device;
        let module = device.create_shader_module(wgpu::ShaderModuleDescriptor {
            label: Some("case shader"),
            source: wgpu::ShaderSource::Wgsl(shader.into()),
        });

        let layout_entries: Vec<wgpu::BindGroupLayoutEntry> = bindings
            .iter()
            .enumerate()
            .map(|(i, b)| wgpu::BindGroupLayoutEntry {
                binding: i as u32,
                visibility: wgpu::ShaderStages::COMPUTE,
                ty: wgpu::BindingType::Buffer {
                    ty: match b.space {
                        Space::Uniform => wgpu::BufferBindingType::Uniform,
                        Space::StorageRead => wgpu::BufferBindingType::Storage { read_only: true },
                        Space::StorageReadWrite => wgpu::BufferBindingType::Storage { read_only: false },
                    },
                    has_dynamic_offset: b.dynamic_size.is_some(),
                    min_binding_size: None,
                },
                count: None,
            })
            .collect();
        let bind_group_layout = device.create_bind_group_layout(&wgpu::BindGroupLayoutDescriptor {
            label: Some("case bindings"),
            entries: &layout_entries,
        });

        let buffers: Vec<wgpu::Buffer> = bindings
            .iter()
            .map(|b| {
                let usage = match b.space {
                    Space::Uniform => wgpu::BufferUsages::UNIFORM,
                    _ => wgpu::BufferUsages::STORAGE,
                } | wgpu::BufferUsages::COPY_SRC;
                device.create_buffer_init(&wgpu::util::BufferInitDescriptor {
                    label: None,
                    contents: &padded(&b.bytes),
                    usage,
                })
            })
            .collect();

        let group_entries: Vec<wgpu::BindGroupEntry> = bindings
            .iter()
            .zip(&buffers)
            .enumerate()
            .map(|(i, (b, buffer))| {
                let size = b.dynamic_size.or(Some(b.bytes.len() as u64)).and_then(wgpu::BufferSize::new);
                wgpu::BindGroupEntry {
                    binding: i as u32,
                    resource: wgpu::BindingResource::Buffer(wgpu::BufferBinding { buffer, offset: 0, size }),
                }
            })
            .collect();
        let bind_group = device.create_bind_group(&wgpu::BindGroupDescriptor {
            label: Some("case bind group"),
            layout: &bind_group_layout,
            entries: &group_entries,
        });

        let pipeline_layout = device.create_pipeline_layout(&wgpu::PipelineLayoutDescriptor {
            label: None,
            bind_group_layouts: &[Some(&bind_group_layout)],
            immediate_size: 0,
        });
        let pipeline = device.create_compute_pipeline(&wgpu::ComputePipelineDescriptor {
            label: Some("case pipeline"),
            layout: Some(&pipeline_layout),
            module: &module,
            entry_point: Some("main"),
            compilation_options: Default::default(),
            cache: None,
        });

        let mut encoder = device.create_command_encoder(&wgpu::CommandEncoderDescriptor { label: None });
        {
            let mut pass = encoder.begin_compute_pass(&wgpu::ComputePassDescriptor::default());
            pass.set_pipeline(&pipeline);
            pass.set_bind_group(0, &bind_group, dynamic_offsets);
            pass.dispatch_workgroups(1, 1, 1);
        }
        let mut staging = Vec::new();
        for (b, buffer) in bindings.iter().zip(&buffers) {
            if !b.read_back {
                continue;
            }
            let len = buffer.size();
            let target = device.create_buffer(&wgpu::BufferDescriptor {
                label: Some("read back"),
                size: len,
                usage: wgpu::BufferUsages::MAP_READ | wgpu::BufferUsages::COPY_DST,
                mapped_at_creation: false,
            });
            encoder.copy_buffer_to_buffer(buffer, 0, &target, 0, len);
            staging.push((target, b.bytes.len() as u64));
        }
        let index = self.queue.submit([encoder.finish()]);
        self.device
            .poll(wgpu::PollType::Wait { submission_index: index, timeout: Some(WAIT_LIMIT) })
            .map_err(|e| format!("waiting for the dispatch: {e}"))?;
        Ok(staging)
    }

    /// The most vertex attributes one pipeline may read.
    pub fn max_vertex_attributes(&self) -> u32 {
        self.limits.max_vertex_attributes
    }

    /// Draws `vertices` points of `instances` instances with `shader` (WGSL, entry points `vs` and `fs`),
    /// its vertex buffers given by their layouts and bytes in slot order, and a `var<storage, read_write>`
    /// of `words` u32 words at group 0, binding 0, which the vertex shader writes; returns those words.
    pub fn run_vertex_stage(
        &self,
        shader: &str,
        buffers: &[(wgpu::VertexBufferLayout<'static>, Vec<u8>)],
        vertices: u32,
        instances: u32,
        words: usize,
    ) -> Result<Vec<u32>, String> {
        if !self.device.features().contains(wgpu::Features::VERTEX_WRITABLE_STORAGE) {
            return Err(format!("{} cannot write storage buffers from a vertex shader", self.info.name));
        }
        let scope = self.device.push_error_scope(wgpu::ErrorFilter::Validation);
        let result = self.draw(shader, buffers, vertices, instances, words);
        if let Some(e) = pollster::block_on(scope.pop()) {
            return Err(format!("validation error: {e}"));
        }
        let (staging, len) = result?;
        Ok(words_of(&self.read_buffer(&staging, len)?))
    }

    fn draw(
        &self,
        shader: &str,
        buffers: &[(wgpu::VertexBufferLayout<'static>, Vec<u8>)],
        vertices: u32,
        instances: u32,
        words: usize,
    ) -> Result<(wgpu::Buffer, u64), String> {
        let device = &self.device;
        let module = device.create_shader_module(wgpu::ShaderModuleDescriptor {
            label: Some("vertex case shader"),
            source: wgpu::ShaderSource::Wgsl(shader.into()),
        });
        let out = device.create_buffer_init(&wgpu::util::BufferInitDescriptor {
            label: Some("vertex case output"),
            contents: &vec![0; words * 4],
            usage: wgpu::BufferUsages::STORAGE | wgpu::BufferUsages::COPY_SRC,
        });
        let bind_group_layout = device.create_bind_group_layout(&wgpu::BindGroupLayoutDescriptor {
            label: None,
            entries: &[wgpu::BindGroupLayoutEntry {
                binding: 0,
                visibility: wgpu::ShaderStages::VERTEX,
                ty: wgpu::BindingType::Buffer {
                    ty: wgpu::BufferBindingType::Storage { read_only: false },
                    has_dynamic_offset: false,
                    min_binding_size: None,
                },
                count: None,
            }],
        });
        let bind_group = device.create_bind_group(&wgpu::BindGroupDescriptor {
            label: None,
            layout: &bind_group_layout,
            entries: &[wgpu::BindGroupEntry { binding: 0, resource: out.as_entire_binding() }],
        });
        let layout = device.create_pipeline_layout(&wgpu::PipelineLayoutDescriptor {
            label: None,
            bind_group_layouts: &[Some(&bind_group_layout)],
            immediate_size: 0,
        });
        let layouts: Vec<Option<wgpu::VertexBufferLayout>> = buffers.iter().map(|(l, _)| Some(l.clone())).collect();
        let format = wgpu::TextureFormat::Rgba8Unorm;
        let pipeline = device.create_render_pipeline(&wgpu::RenderPipelineDescriptor {
            label: Some("vertex case pipeline"),
            layout: Some(&layout),
            vertex: wgpu::VertexState {
                module: &module,
                entry_point: Some("vs"),
                compilation_options: Default::default(),
                buffers: &layouts,
            },
            primitive: wgpu::PrimitiveState { topology: wgpu::PrimitiveTopology::PointList, ..Default::default() },
            depth_stencil: None,
            multisample: Default::default(),
            fragment: Some(wgpu::FragmentState {
                module: &module,
                entry_point: Some("fs"),
                compilation_options: Default::default(),
                targets: &[Some(format.into())],
            }),
            multiview_mask: None,
            cache: None,
        });
        let target = device.create_texture(&wgpu::TextureDescriptor {
            label: None,
            size: wgpu::Extent3d { width: 1, height: 1, depth_or_array_layers: 1 },
            mip_level_count: 1,
            sample_count: 1,
            dimension: wgpu::TextureDimension::D2,
            format,
            usage: wgpu::TextureUsages::RENDER_ATTACHMENT,
            view_formats: &[],
            texture_binding_view_dimension: None,
        });
        let view = target.create_view(&Default::default());
        let vertex_buffers: Vec<wgpu::Buffer> = buffers
            .iter()
            .map(|(_, bytes)| {
                device.create_buffer_init(&wgpu::util::BufferInitDescriptor {
                    label: None,
                    contents: &padded(bytes),
                    usage: wgpu::BufferUsages::VERTEX,
                })
            })
            .collect();
        let mut encoder = device.create_command_encoder(&wgpu::CommandEncoderDescriptor { label: None });
        {
            let mut pass = encoder.begin_render_pass(&wgpu::RenderPassDescriptor {
                label: None,
                color_attachments: &[Some(wgpu::RenderPassColorAttachment {
                    view: &view,
                    depth_slice: None,
                    resolve_target: None,
                    ops: wgpu::Operations {
                        load: wgpu::LoadOp::Clear(wgpu::Color::BLACK),
                        store: wgpu::StoreOp::Store,
                    },
                })],
                ..Default::default()
            });
            pass.set_pipeline(&pipeline);
            pass.set_bind_group(0, &bind_group, &[]);
            for (slot, buffer) in vertex_buffers.iter().enumerate() {
                pass.set_vertex_buffer(slot as u32, buffer.slice(..));
            }
            pass.draw(0..vertices, 0..instances);
        }
        let len = (words * 4) as u64;
        let staging = device.create_buffer(&wgpu::BufferDescriptor {
            label: Some("read back"),
            size: len,
            usage: wgpu::BufferUsages::MAP_READ | wgpu::BufferUsages::COPY_DST,
            mapped_at_creation: false,
        });
        encoder.copy_buffer_to_buffer(&out, 0, &staging, 0, len);
        let index = self.queue.submit([encoder.finish()]);
        self.device
            .poll(wgpu::PollType::Wait { submission_index: index, timeout: Some(WAIT_LIMIT) })
            .map_err(|e| format!("waiting for the draw: {e}"))?;
        Ok((staging, len))
    }

    fn read_buffer(&self, buffer: &wgpu::Buffer, len: u64) -> Result<Vec<u8>, String> {
        let (tx, rx) = mpsc::channel();
        buffer.map_async(wgpu::MapMode::Read, .., move |r| {
            let _ = tx.send(r);
        });
        self.device
            .poll(wgpu::PollType::Wait { submission_index: None, timeout: Some(WAIT_LIMIT) })
            .map_err(|e| format!("waiting for the mapping: {e}"))?;
        rx.recv_timeout(WAIT_LIMIT)
            .map_err(|_| "the mapping callback never ran".to_string())?
            .map_err(|e| format!("mapping failed: {e}"))?;
        let bytes = {
            let view = buffer.get_mapped_range(..).map_err(|e| format!("mapped range: {e:?}"))?;
            view[..len as usize].to_vec()
        };
        buffer.unmap();
        Ok(bytes)
    }
}

/// Buffers are created in whole 4-byte granules; the tail beyond the caller's bytes is zero.
fn padded(bytes: &[u8]) -> Vec<u8> {
    let mut v = bytes.to_vec();
    v.resize(bytes.len().div_ceil(4).max(1) * 4, 0);
    v
}

/// Little-endian u32 words of `bytes`; a trailing partial word is dropped.
pub fn words_of(bytes: &[u8]) -> Vec<u32> {
    bytes.chunks_exact(4).map(|c| u32::from_le_bytes([c[0], c[1], c[2], c[3]])).collect()
}

pub fn bytes_of(words: &[u32]) -> Vec<u8> {
    words.iter().flat_map(|w| w.to_le_bytes()).collect()
}

//! Three structs with the implementations that `#[derive(ShaderType)]` emits for them, written out token for
//! token (root `::bufkit`): they prove that everything the derived code names exists under
//! `::bufkit::private`, compiles in the contexts the code uses it in (constants, `const fn`s, closures), and
//! computes the layout and moves the bytes that the WGSL rules give.
//!
//! - `A { a: u32, b: [u32; 3], c: f32 }`: a plain struct.
//! - `C { #[shader(align(16))] a: u32, #[shader(size(20))] b: Vec3<f32>, c: f32 }`: attributes.
//! - `R { len: ArrayLength, scale: f32, #[shader(size(runtime))] items: Vec<C> }`: runtime-sized, with a
//!   recorded length and nested structs.

// The emitted METADATA of a runtime-sized struct moves `offset` once more than it reads it.
#![allow(unused_assignments)]
// The emitted checks spell out `1usize - 1` as written.
#![allow(clippy::eq_op)]

use bufkit::{ArrayLength, CalculateSizeFor, Error, ShaderSize, ShaderType, StorageBuffer, UniformBuffer, Vec3};

#[derive(Debug, Clone, PartialEq)]
struct A {
    a: u32,
    b: [u32; 3],
    c: f32,
}

const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<u32>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<[u32; 3]>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<f32>();
    }
    check();
};
impl ::bufkit::private::ShaderType for A
where
    u32: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    [u32; 3]: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    f32: ::bufkit::private::ShaderType,
{
    type ExtraMetadata = ::bufkit::private::StructMetadata<3usize>;
    const METADATA: ::bufkit::private::Metadata<Self::ExtraMetadata> = {
        let struct_alignment = ::bufkit::private::AlignmentValue::max([
            <u32 as ::bufkit::private::ShaderType>::METADATA.alignment(),
            <[u32; 3] as ::bufkit::private::ShaderType>::METADATA.alignment(),
            <f32 as ::bufkit::private::ShaderType>::METADATA.alignment(),
        ]);
        let extra = {
            let mut paddings = [0; 3usize];
            let mut offsets = [0; 3usize];
            let mut offset = 0;
            offset += <u32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            offsets[1usize] = <[u32; 3] as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <[u32; 3] as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[0usize] = padding;
            offset += <[u32; 3] as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            offsets[2usize] = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[1usize] = padding;
            offset += <f32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            paddings[2usize] = struct_alignment.padding_needed_for(offset);
            ::bufkit::private::StructMetadata { offsets, paddings }
        };
        let min_size = {
            let mut offset = extra.offsets[3usize - 1];
            offset += <f32 as ::bufkit::private::ShaderType>::METADATA.min_size().get();
            ::bufkit::private::SizeValue::new(struct_alignment.round_up(offset))
        };
        ::bufkit::private::Metadata {
            alignment: struct_alignment,
            has_uniform_min_alignment: true,
            min_size,
            is_pod: false,
            extra,
        }
    };
    const UNIFORM_COMPAT_ASSERT: fn() = || {
        ::bufkit::private::consume_zsts([
            <u32 as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <u32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(0usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "a",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            (),
            <[u32; 3] as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <[u32; 3] as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "b",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            if let ::core::option::Option::Some(min_alignment) =
                <u32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let prev_offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize - 1);
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize);
                let diff = offset - prev_offset;
                let prev_size = <u32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
                let prev_size = min_alignment.round_up(prev_size);
                ::bufkit::private::concat_assert!(
                    diff >= prev_size,
                    "offset between fields '",
                    "a",
                    "' and '",
                    "b",
                    "' must be at least ",
                    prev_size,
                    " (currently: ",
                    diff,
                    ")"
                )
            },
            <f32 as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <f32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "c",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            if let ::core::option::Option::Some(min_alignment) =
                <[u32; 3] as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let prev_offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize - 1);
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize);
                let diff = offset - prev_offset;
                let prev_size = <[u32; 3] as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
                let prev_size = min_alignment.round_up(prev_size);
                ::bufkit::private::concat_assert!(
                    diff >= prev_size,
                    "offset between fields '",
                    "b",
                    "' and '",
                    "c",
                    "' must be at least ",
                    prev_size,
                    " (currently: ",
                    diff,
                    ")"
                )
            },
        ])
    };
    fn size(&self) -> ::core::num::NonZeroU64 {
        let mut offset = Self::METADATA.last_offset();
        offset += ::bufkit::private::ShaderType::size(&self.c).get();
        ::bufkit::private::SizeValue::new(Self::METADATA.alignment().round_up(offset)).0
    }
}
impl ::bufkit::private::WriteInto for A
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::WriteInto,
    for<'__> [u32; 3]: ::bufkit::private::WriteInto,
    for<'__> f32: ::bufkit::private::WriteInto,
{
    #[inline]
    fn write_into<B: ::bufkit::private::BufferMut>(&self, writer: &mut ::bufkit::private::Writer<B>) {
        ::bufkit::private::WriteInto::write_into(&self.a, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.b, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.c, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::ReadFrom for A
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::ReadFrom,
    for<'__> [u32; 3]: ::bufkit::private::ReadFrom,
    for<'__> f32: ::bufkit::private::ReadFrom,
{
    #[inline]
    fn read_from<B: ::bufkit::private::BufferRef>(&mut self, reader: &mut ::bufkit::private::Reader<B>) {
        ::bufkit::private::ReadFrom::read_from(&mut self.a, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.b, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.c, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::CreateFrom for A
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::CreateFrom,
    for<'__> [u32; 3]: ::bufkit::private::CreateFrom,
    for<'__> f32: ::bufkit::private::CreateFrom,
{
    #[inline]
    fn create_from<B: ::bufkit::private::BufferRef>(reader: &mut ::bufkit::private::Reader<B>) -> Self {
        let a = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        let b = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        let c = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
        ::bufkit::private::build_struct!(Self, a, b, c)
    }
}
impl ::bufkit::private::ShaderSize for A
where
    u32: ::bufkit::private::ShaderSize,
    [u32; 3]: ::bufkit::private::ShaderSize,
    f32: ::bufkit::private::ShaderSize,
{
}

#[derive(Debug, Clone, PartialEq)]
struct C {
    a: u32,
    b: Vec3<f32>,
    c: f32,
}

const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<u32>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<Vec3<f32>>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<f32>();
    }
    check();
};
const _: () = {
    #[track_caller]
    #[allow(clippy::extra_unused_lifetimes)]
    const fn check() {
        let alignment = <u32 as ::bufkit::private::ShaderType>::METADATA.alignment().get();
        ::bufkit::private::concat_assert!(
            alignment <= 16u64,
            "shader(align) attribute value must be at least ",
            alignment,
            " (field's type alignment)"
        )
    }
    check();
};
const _: () = {
    #[track_caller]
    #[allow(clippy::extra_unused_lifetimes)]
    const fn check() {
        let size = <Vec3<f32> as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
        ::bufkit::private::concat_assert!(
            size <= 20u64,
            "size attribute value must be at least ",
            size,
            " (field's type size)"
        )
    }
    check();
};
impl ::bufkit::private::ShaderType for C
where
    u32: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    Vec3<f32>: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    f32: ::bufkit::private::ShaderType,
{
    type ExtraMetadata = ::bufkit::private::StructMetadata<3usize>;
    const METADATA: ::bufkit::private::Metadata<Self::ExtraMetadata> = {
        let struct_alignment = ::bufkit::private::AlignmentValue::max([
            ::bufkit::private::AlignmentValue::new(16u64),
            <Vec3<f32> as ::bufkit::private::ShaderType>::METADATA.alignment(),
            <f32 as ::bufkit::private::ShaderType>::METADATA.alignment(),
        ]);
        let extra = {
            let mut paddings = [0; 3usize];
            let mut offsets = [0; 3usize];
            let mut offset = 0;
            offset += <u32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            offsets[1usize] = <Vec3<f32> as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <Vec3<f32> as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[0usize] = padding;
            offset += 20u64;
            offsets[2usize] = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[1usize] =
                padding + 20u64.saturating_sub(<Vec3<f32> as ::bufkit::private::ShaderSize>::SHADER_SIZE.get());
            offset += <f32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            paddings[2usize] = struct_alignment.padding_needed_for(offset);
            ::bufkit::private::StructMetadata { offsets, paddings }
        };
        let min_size = {
            let mut offset = extra.offsets[3usize - 1];
            offset += <f32 as ::bufkit::private::ShaderType>::METADATA.min_size().get();
            ::bufkit::private::SizeValue::new(struct_alignment.round_up(offset))
        };
        ::bufkit::private::Metadata {
            alignment: struct_alignment,
            has_uniform_min_alignment: true,
            min_size,
            is_pod: false,
            extra,
        }
    };
    const UNIFORM_COMPAT_ASSERT: fn() = || {
        ::bufkit::private::consume_zsts([
            <u32 as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <u32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(0usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "a",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            (),
            <Vec3<f32> as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <Vec3<f32> as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "b",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            if let ::core::option::Option::Some(min_alignment) =
                <u32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let prev_offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize - 1);
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(1usize);
                let diff = offset - prev_offset;
                let prev_size = <u32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
                let prev_size = min_alignment.round_up(prev_size);
                ::bufkit::private::concat_assert!(
                    diff >= prev_size,
                    "offset between fields '",
                    "a",
                    "' and '",
                    "b",
                    "' must be at least ",
                    prev_size,
                    " (currently: ",
                    diff,
                    ")"
                )
            },
            <f32 as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            if let ::core::option::Option::Some(min_alignment) =
                <f32 as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize);
                ::bufkit::private::concat_assert!(
                    min_alignment.is_aligned(offset),
                    "offset of field '",
                    "c",
                    "' must be a multiple of ",
                    min_alignment.get(),
                    " (current offset: ",
                    offset,
                    ")"
                )
            },
            if let ::core::option::Option::Some(min_alignment) =
                <Vec3<f32> as ::bufkit::private::ShaderType>::METADATA.uniform_min_alignment()
            {
                let prev_offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize - 1);
                let offset = <Self as ::bufkit::private::ShaderType>::METADATA.offset(2usize);
                let diff = offset - prev_offset;
                let prev_size = <Vec3<f32> as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
                let prev_size = min_alignment.round_up(prev_size);
                ::bufkit::private::concat_assert!(
                    diff >= prev_size,
                    "offset between fields '",
                    "b",
                    "' and '",
                    "c",
                    "' must be at least ",
                    prev_size,
                    " (currently: ",
                    diff,
                    ")"
                )
            },
        ])
    };
    fn size(&self) -> ::core::num::NonZeroU64 {
        let mut offset = Self::METADATA.last_offset();
        offset += ::bufkit::private::ShaderType::size(&self.c).get();
        ::bufkit::private::SizeValue::new(Self::METADATA.alignment().round_up(offset)).0
    }
}
impl ::bufkit::private::WriteInto for C
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::WriteInto,
    for<'__> Vec3<f32>: ::bufkit::private::WriteInto,
    for<'__> f32: ::bufkit::private::WriteInto,
{
    #[inline]
    fn write_into<B: ::bufkit::private::BufferMut>(&self, writer: &mut ::bufkit::private::Writer<B>) {
        ::bufkit::private::WriteInto::write_into(&self.a, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.b, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.c, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::ReadFrom for C
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::ReadFrom,
    for<'__> Vec3<f32>: ::bufkit::private::ReadFrom,
    for<'__> f32: ::bufkit::private::ReadFrom,
{
    #[inline]
    fn read_from<B: ::bufkit::private::BufferRef>(&mut self, reader: &mut ::bufkit::private::Reader<B>) {
        ::bufkit::private::ReadFrom::read_from(&mut self.a, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.b, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.c, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::CreateFrom for C
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> u32: ::bufkit::private::CreateFrom,
    for<'__> Vec3<f32>: ::bufkit::private::CreateFrom,
    for<'__> f32: ::bufkit::private::CreateFrom,
{
    #[inline]
    fn create_from<B: ::bufkit::private::BufferRef>(reader: &mut ::bufkit::private::Reader<B>) -> Self {
        let a = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        let b = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        let c = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
        ::bufkit::private::build_struct!(Self, a, b, c)
    }
}
impl ::bufkit::private::ShaderSize for C
where
    u32: ::bufkit::private::ShaderSize,
    Vec3<f32>: ::bufkit::private::ShaderSize,
    f32: ::bufkit::private::ShaderSize,
{
}

#[derive(Debug, Clone, PartialEq)]
struct R {
    len: ArrayLength,
    scale: f32,
    items: Vec<C>,
}

const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<ArrayLength>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize>() {}
        assert_impl::<f32>();
    }
    check();
};
const _: fn() = || {
    #[allow(clippy::extra_unused_lifetimes, clippy::missing_const_for_fn, clippy::extra_unused_type_parameters)]
    fn check() {
        fn assert_impl<
            T: ?::core::marker::Sized + ::bufkit::private::ShaderType + ::bufkit::private::RuntimeSizedArray,
        >() {
        }
        assert_impl::<Vec<C>>();
    }
    check();
};
impl ::bufkit::private::ShaderType for R
where
    ArrayLength: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    f32: ::bufkit::private::ShaderType + ::bufkit::private::ShaderSize,
    Vec<C>: ::bufkit::private::ShaderType,
{
    type ExtraMetadata = ::bufkit::private::StructMetadata<3usize>;
    const METADATA: ::bufkit::private::Metadata<Self::ExtraMetadata> = {
        let struct_alignment = ::bufkit::private::AlignmentValue::max([
            <ArrayLength as ::bufkit::private::ShaderType>::METADATA.alignment(),
            <f32 as ::bufkit::private::ShaderType>::METADATA.alignment(),
            <Vec<C> as ::bufkit::private::ShaderType>::METADATA.alignment(),
        ]);
        let extra = {
            let mut paddings = [0; 3usize];
            let mut offsets = [0; 3usize];
            let mut offset = 0;
            offset += <ArrayLength as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            offsets[1usize] = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <f32 as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[0usize] = padding;
            offset += <f32 as ::bufkit::private::ShaderSize>::SHADER_SIZE.get();
            offsets[2usize] = <Vec<C> as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset);
            let padding = <Vec<C> as ::bufkit::private::ShaderType>::METADATA.alignment().padding_needed_for(offset);
            offset += padding;
            paddings[1usize] = padding;
            ::bufkit::private::StructMetadata { offsets, paddings }
        };
        let min_size = {
            let mut offset = extra.offsets[3usize - 1];
            offset += <Vec<C> as ::bufkit::private::ShaderType>::METADATA.min_size().get();
            ::bufkit::private::SizeValue::new(struct_alignment.round_up(offset))
        };
        ::bufkit::private::Metadata {
            alignment: struct_alignment,
            has_uniform_min_alignment: true,
            min_size,
            is_pod: false,
            extra,
        }
    };
    // The checks of the first two fields, which pass for these types, are left out here; the nested check of
    // the runtime-sized last field is what this struct has to show.
    const UNIFORM_COMPAT_ASSERT: fn() = || {
        ::bufkit::private::consume_zsts([
            <ArrayLength as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
            (),
            (),
            <Vec<C> as ::bufkit::private::ShaderType>::UNIFORM_COMPAT_ASSERT(),
        ])
    };
    fn size(&self) -> ::core::num::NonZeroU64 {
        let mut offset = Self::METADATA.last_offset();
        offset += ::bufkit::private::ShaderType::size(&self.items).get();
        ::bufkit::private::SizeValue::new(Self::METADATA.alignment().round_up(offset)).0
    }
}
impl ::bufkit::private::WriteInto for R
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> ArrayLength: ::bufkit::private::WriteInto,
    for<'__> f32: ::bufkit::private::WriteInto,
    for<'__> Vec<C>: ::bufkit::private::WriteInto,
{
    #[inline]
    fn write_into<B: ::bufkit::private::BufferMut>(&self, writer: &mut ::bufkit::private::Writer<B>) {
        writer.ctx.rts_array_length = ::core::option::Option::Some(::bufkit::private::RuntimeSizedArray::len(
            &self.items,
        ) as ::core::primitive::u32);
        ::bufkit::private::WriteInto::write_into(&self.len, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.scale, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::WriteInto::write_into(&self.items, writer);
        ::bufkit::private::Writer::advance(
            writer,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::ReadFrom for R
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> ArrayLength: ::bufkit::private::ReadFrom,
    for<'__> f32: ::bufkit::private::ReadFrom,
    for<'__> Vec<C>: ::bufkit::private::ReadFrom,
{
    #[inline]
    fn read_from<B: ::bufkit::private::BufferRef>(&mut self, reader: &mut ::bufkit::private::Reader<B>) {
        ::bufkit::private::ReadFrom::read_from(&mut self.len, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.scale, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        ::bufkit::private::ReadFrom::read_from(&mut self.items, reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
    }
}
impl ::bufkit::private::CreateFrom for R
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    for<'__> ArrayLength: ::bufkit::private::CreateFrom,
    for<'__> f32: ::bufkit::private::CreateFrom,
    for<'__> Vec<C>: ::bufkit::private::CreateFrom,
{
    #[inline]
    fn create_from<B: ::bufkit::private::BufferRef>(reader: &mut ::bufkit::private::Reader<B>) -> Self {
        let len = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(0usize) as ::core::primitive::usize,
        );
        let scale = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(1usize) as ::core::primitive::usize,
        );
        let items = ::bufkit::private::CreateFrom::create_from(reader);
        ::bufkit::private::Reader::advance(
            reader,
            <Self as ::bufkit::private::ShaderType>::METADATA.padding(2usize) as ::core::primitive::usize,
        );
        ::bufkit::private::build_struct!(Self, len, scale, items)
    }
}
impl ::bufkit::private::CalculateSizeFor for R
where
    Self: ::bufkit::private::ShaderType<ExtraMetadata = ::bufkit::private::StructMetadata<3usize>>,
    Vec<C>: ::bufkit::private::CalculateSizeFor,
{
    fn calculate_size_for(nr_of_el: ::core::primitive::u64) -> ::core::num::NonZeroU64 {
        let mut offset = <Self as ::bufkit::private::ShaderType>::METADATA.last_offset();
        offset += <Vec<C> as ::bufkit::private::CalculateSizeFor>::calculate_size_for(nr_of_el).get();
        ::bufkit::private::SizeValue::new(
            <Self as ::bufkit::private::ShaderType>::METADATA.alignment().round_up(offset),
        )
        .0
    }
}

// ---- what the implementations above compute and do ----

fn layout<T: ShaderType<ExtraMetadata = bufkit::StructMetadata<N>>, const N: usize>() -> (u64, u64, [u64; N], [u64; N])
{
    let m = T::METADATA;
    (m.alignment().get(), m.min_size().get(), m.extra.offsets, m.extra.paddings)
}

fn words(bytes: &[u8]) -> Vec<u32> {
    bytes.chunks_exact(4).map(|c| u32::from_le_bytes(c.try_into().unwrap())).collect()
}

fn panic_message(f: impl FnOnce() + std::panic::UnwindSafe) -> Option<String> {
    std::panic::catch_unwind(f).err().map(|e| match e.downcast::<String>() {
        Ok(s) => *s,
        Err(e) => e.downcast_ref::<&str>().map(|s| s.to_string()).unwrap_or_default(),
    })
}

fn c(i: u32) -> C {
    C { a: i, b: Vec3::new(i as f32, 0.5, -1.0), c: 2.0 * i as f32 }
}

#[test]
fn layouts_follow_the_wgsl_rules() {
    // u32 at 0; array<u32, 3> (stride 4) at 4; f32 at 16; 20 bytes.
    assert_eq!(layout::<A, 3>(), (4, 20, [0, 4, 16], [0, 0, 0]));
    // @align(16) u32 at 0; @size(20) vec3<f32> at 16 (8 bytes beyond its 12); f32 at 36; 40 rounds up to 48.
    assert_eq!(layout::<C, 3>(), (16, 48, [0, 16, 36], [12, 8, 8]));
    // u32 at 0; f32 at 4; array<C> (align 16, stride 48) at 16; its minimum counts one element: 64.
    assert_eq!(layout::<R, 3>(), (16, 64, [0, 4, 16], [0, 8, 0]));
    assert_eq!(<A as ShaderSize>::SHADER_SIZE.get(), 20);
    assert_eq!(<C as ShaderSize>::SHADER_SIZE.get(), 48);
    assert_eq!(<[C; 2] as ShaderSize>::SHADER_SIZE.get(), 96);
    for (n, size) in [(0, 64), (1, 64), (2, 112), (5, 256)] {
        assert_eq!(<R as CalculateSizeFor>::calculate_size_for(n).get(), size, "{n} elements");
    }
    let r = R { len: ArrayLength, scale: 1.0, items: vec![c(1), c(2)] };
    assert_eq!(r.size().get(), 112);
}

#[test]
fn values_round_trip_with_bytes_at_their_offsets() {
    let a = A { a: 7, b: [1, 2, 3], c: 1.5 };
    let mut buffer = StorageBuffer::new(vec![0xAA; 20]);
    buffer.write(&a).unwrap();
    assert_eq!(words(buffer.as_ref()), [7, 1, 2, 3, 1.5f32.to_bits()]);
    assert_eq!(buffer.create::<A>().unwrap(), a);
    let mut back = A { a: 0, b: [0; 3], c: 0.0 };
    buffer.read(&mut back).unwrap();
    assert_eq!(back, a);

    // Padding inside the value is written as zeros over whatever the buffer held.
    let mut buffer = StorageBuffer::new([0xAAu8; 48]);
    buffer.write(&c(3)).unwrap();
    let f = f32::to_bits;
    #[rustfmt::skip]
    assert_eq!(words(buffer.as_ref()), [
        3, 0, 0, 0,
        f(3.0), f(0.5), f(-1.0), 0,
        0, f(6.0), 0, 0,
    ]);
    assert_eq!(buffer.create::<C>().unwrap(), c(3));
}

#[test]
fn a_runtime_sized_struct_records_its_length() {
    let r = R { len: ArrayLength, scale: 0.25, items: vec![c(1), c(2), c(3)] };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&r).unwrap();
    assert_eq!(buffer.as_ref().len(), 16 + 3 * 48);
    let w = words(buffer.as_ref());
    assert_eq!(&w[..4], &[3, 0.25f32.to_bits(), 0, 0]);
    assert_eq!(w[4], 1);
    assert_eq!(w[4 + 12], 2);
    assert_eq!(buffer.create::<R>().unwrap(), r);

    // The recorded length decides how many elements are read, not the bytes that follow.
    let mut bytes = buffer.into_inner();
    bytes.extend_from_slice(&[0; 48 * 2]);
    let buffer = StorageBuffer::new(bytes);
    assert_eq!(buffer.create::<R>().unwrap().items.len(), 3);
    let mut into = R { len: ArrayLength, scale: 0.0, items: vec![c(9); 7] };
    buffer.read(&mut into).unwrap();
    assert_eq!(into, r);

    // A recorded length that the buffer cannot hold is an error, found before anything is allocated for it.
    let mut bytes = buffer.into_inner();
    bytes[..4].copy_from_slice(&u32::MAX.to_le_bytes());
    let err = StorageBuffer::new(bytes).create::<R>().unwrap_err();
    assert_eq!(
        err,
        Error::ArrayLengthTooLarge { length: u32::MAX as u64, expected: u32::MAX as u64 * 48, found: 5 * 48 }
    );
}

#[test]
fn uniform_checks_run_their_elements() {
    // C passes every uniform rule; A's array<u32, 3> has stride 4.
    UniformBuffer::new(Vec::new()).write(&c(1)).unwrap();
    assert_eq!(
        panic_message(A::assert_uniform_compat).as_deref(),
        Some("array stride must be a multiple of 16 in a uniform buffer (current stride: 4)")
    );
    assert_eq!(
        panic_message(R::assert_uniform_compat).as_deref(),
        Some("runtime-sized arrays are not allowed in a uniform buffer")
    );
}

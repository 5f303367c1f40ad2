//! What a derive of this kind needs at the least from the usual crates: parse the derive input, walk the
//! named fields, emit an implementation that names every field's type.

use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, Data, DeriveInput, Fields};

#[proc_macro_derive(BaselineShaderType, attributes(shader))]
pub fn derive_baseline(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let fields = match &input.data {
        Data::Struct(s) => match &s.fields {
            Fields::Named(named) => &named.named,
            _ => {
                return syn::Error::new_spanned(&input.ident, "expected a struct with named fields")
                    .to_compile_error()
                    .into()
            }
        },
        _ => return syn::Error::new_spanned(&input.ident, "expected a struct").to_compile_error().into(),
    };
    let ident = &input.ident;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    let types = fields.iter().map(|f| &f.ty);
    let names = fields.iter().map(|f| f.ident.as_ref().map(|i| i.to_string()).unwrap_or_default());
    let n = fields.len();
    quote! {
        impl #impl_generics #ident #ty_generics #where_clause {
            pub const FIELD_NAMES: [&'static str; #n] = [#(#names),*];
            #[allow(dead_code)]
            fn field_sizes() -> [usize; #n] {
                [#(::core::mem::size_of::<#types>()),*]
            }
        }
    }
    .into()
}

// Derive inputs the compiler accepts (some only after a feature gate, which comes after expansion), one per
// case. Each `// case:` line names the item after it; the parser must accept every one.

// case: unit
struct Unit;
// case: empty named
struct Empty {}
// case: empty tuple
struct EmptyTuple();
// case: every visibility
pub struct Vis { pub a: u8, pub(crate) b: u8, pub(self) c: u8, pub(super) d: u8, pub(in crate::outer) e: u8, f: u8, }
// case: pub before a parenthesised tuple field type
pub struct TupVis(pub (u8, u16), pub(crate) (u8,), pub (crate::m::T), pub (self::m::T), pub(self) u8, pub ((u8)), ());
// case: raw identifiers
struct r#struct<r#in> { r#type: r#in, r#fn: u8, r#match: u8, r#async: u8, r#dyn: u8, r#gen: u8, r#try: u8, r#union: u8 }
// case: doc comments
/// Line doc with "quotes" and a \ backslash
/** Block doc
 * spanning lines */
#[doc = "explicit"]
struct Docs<T> {
    /// field doc
    /** field block doc */
    a: T,
}
// case: attribute forms and literal kinds
#[helper]
#[helper(a = 1, b, c(d, "e"))]
#[helper[x y z]]
#[helper{ 1 + 2 }]
#[helper = "value"]
struct Helpers {
    #[helper(1u8, 2.5e3f64, 1e10, 1., 0xFF_u32, r#"raw"#, b'b', b"bs", br"rb", c"cs", cr"rc", 'c', true, "suffixed"sfx, -1)]
    #[helper = concat!("a", "b")]
    #[rustfmt::skip]
    #[allow(unused)]
    a: u8,
}
// case: cfg leftovers
#[repr(C)]
struct Cfg {
    #[cfg(all())] also_kept: u8,
    #[doc = "kept"] #[helper]
    kept: u8,
}
// case: lifetime parameters
struct Lts<'a, 'b: 'a, 'c: 'a + 'b, 'd:, T: 'a + ?Sized>(&'a &'b &'c &'d T);
// case: bound medley
struct Bounds<T: Clone + Copy + 'static, U: ?Sized + core::fmt::Debug, V: (Clone) + (?Sized), W: for<'x> Fn(&'x u8) -> &'x u8, X: Iterator<Item: Copy>, Y: Tr<A = u16>, Z:, Q: Copy +, R: ::core::marker::Send>(T, PhantomData<U>, PhantomData<V>, W, X, Y, Z, Q, R);
// case: type defaults with arrows
struct Defaults<T = u8, U: Copy = u16, F = fn() -> u8, G = Box<dyn Fn(u8) -> u8>, const N: usize = 4>(T, U, F, G);
// case: default closing the list with two angles
struct DefaultsClose<F = Box<dyn Fn() -> u8>>(F);
// case: const parameter defaults
struct Consts<const A: usize, const B: bool = true, const CH: char = 'x', const D: i32 = -5, const E: u8 = b'a', const F: usize = { 1 + 2 }, const K: usize = C, const L: i64 = -0x10>;
// case: mixed parameter order
struct Mixed<'a, const N: usize, T, const M: u8, U = u8>(&'a [T; N], U);
// case: defaults naming earlier parameters
struct DefRefs<'a, T, U = Vec<T>, V = &'a T, const N: usize = 2, const M: usize = N>(PhantomData<(&'a T, U, V)>);
// case: trailing commas, tuple
struct Commas<'a, T,>(&'a T,) where T: Copy,;
// case: trailing commas, named
struct Commas2<T,> where T: Copy, { a: Vec<T,>, b: (T,), }
// case: where on a tuple struct
struct TupleWhere<T>(T) where T: Copy;
// case: where on a unit struct
struct UnitWhere<const N: usize> where [u8; N]: Sized;
// case: where without generics
struct NonGenericWhere where u8: Copy;
// case: empty where, named
struct EmptyWhere<T> where { t: T }
// case: empty where, unit
struct EmptyWhereUnit where;
// case: empty where, tuple
struct EmptyWhereTuple<T>(T) where;
// case: higher-ranked predicates
struct Hrtb<F, T>
where
    F: for<'a> Fn(&'a T) -> &'a T,
    for<'a> &'a T: IntoIterator,
    for<'a> <&'a T as IntoIterator>::Item: Copy,
    T: for<'a> Tr<G<'a> = &'a u8>,
{ f: F, t: T }
// case: bounded types of every shape
struct AnyBounded<'a, 'b, T: Tr>(&'a T, &'b T)
where
    'a: 'b, 'b:, T: 'a + 'b,
    [T; 2]: Sized, [T]: core::fmt::Debug, (T, u8): Sized, fn(T) -> T: Copy,
    <T as Tr>::A: Copy, T::A: Clone, Vec<T>: Default, &'a T: Send, *const T: Copy,
    PhantomData<T>: Default, dyn Fn(T) + 'a: Send,
    u8: Copy + 'static +;
// case: qualified paths
struct Qual<T: Tr> {
    a: <T as Tr>::A, b: <T>::A, c: T::A, d: <Vec<T> as IntoIterator>::Item,
    e: <<u8 as Tr>::A as core::ops::Add>::Output, f: <[u8; 2] as IntoIterator>::IntoIter,
    g: <u8 as Tr>::G<'static>,
}
// case: generic associated types
struct Gat<'a, T: Tr + 'a, U: Tr<G<'a> = &'a u8> + 'a, V: for<'x> Tr<G<'x> = &'x u8>> {
    a: T::G<'a>, b: <T as Tr>::G<'a>, u: PhantomData<(U, V)>,
}
// case: parenthesised arguments
struct FnArgs {
    a: Box<dyn Fn(u8, u16) -> u32>, b: Box<dyn FnMut(&str,) -> Result<(), ()> + Send>,
    c: Box<dyn FnOnce()>, d: Box<dyn Fn() -> Box<dyn Fn() -> u8>>,
    e: Box<dyn Fn(&u8) -> &u8 + Send + Sync + 'static>,
}
// case: turbofish in type paths
struct Turbo {
    a: Vec::<u8>, b: core::option::Option::<Vec::<u8>>, c: Box<dyn Fn::(u8) -> u8>,
    d: ::std::collections::HashMap::<u8, Vec<u8>>,
}
// case: references and raw pointers
struct Ptrs<'a, T> {
    a: &'a T, b: &'a mut T, c: &'a &'a u8, d: *const T, e: *mut *const T,
    f: &'static str, g: &'a [T], h: *const [u8], i: &'a mut &'a T, j: &'a mut dyn Send,
}
// case: arrays over a const parameter
struct ArraysN<const N: usize> { a: [u8; N], b: [u8; { N }], c: [[u8; N]; 3], d: [[[u8; 2]; N]; 1] }
// case: array length expressions
struct ArrayExprs {
    a: [u8; 4], b: [u8; 2 * 2], c: [u8; 1 << 2], d: [u8; 8 >> 1],
    e: [u8; core::mem::size_of::<u64>()], f: [u8; m::C], g: [u8; <u8 as Tr>::N],
    h: [u8; if 1 < 2 { 1 } else { 2 }], i: [u8; "abc".len()], j: [u8; (3 > 2) as usize],
    k: [u8; const { 5 }], l: [u8; { const X: usize = 2; X * X }], n: [u8; u8::MAX as usize],
    o: [u8; 0x10_usize], p: [u8; match 3 { 0..=2 => 1, _ => 2 }], q: [u8; { struct Inner; 3 }],
    r: [u8; <u8>::MIN as usize + 1], s: [u8; b"xy".len()], t: [u8; [1, 2, 3].len()],
}
// case: tuples and parentheses
struct Tuples { a: (), b: (u8,), c: (u8, u16), d: ((u8,),), e: (u8), f: fn() -> !, g: PhantomData<(u8, (), ((),))>, h: ((u8, u16), [(); 0]) }
// case: function pointers
struct FnPtrs {
    a: fn(), b: fn(u8) -> u8, c: fn(x: u8, _: u16) -> (), d: unsafe fn(),
    e: extern "C" fn(u8), f: unsafe extern "C" fn(u8, ...) -> i32,
    g: for<'a> fn(&'a u8) -> &'a u8, h: extern fn(), i: unsafe extern "C-unwind" fn(),
    j: fn(u8,) -> u8, k: fn(#[allow(unused)] u8, #[cfg(all())] kept: u16), l: extern r"C" fn(),
    n: Option<fn(&u8) -> &u8>, o: fn(r#type: u8), p: unsafe extern "C" fn(fmt: *const u8, args: ...),
    q: for<'a, 'b> unsafe extern "C" fn(&'a u8, &'b u8) -> &'a u8, r: fn() -> fn() -> u8,
    s: fn(&&u8) -> bool, t: unsafe extern "C" fn(...),
}
// case: trait objects
struct Dyns<'a> {
    a: Box<dyn Send>, b: Box<dyn core::fmt::Debug + Send + Sync + 'a>,
    c: &'a (dyn core::fmt::Debug + Send), d: Box<dyn 'a + Send>,
    e: Box<dyn (core::fmt::Debug) + Send>, f: Box<dyn for<'x> Fn(&'x u8) -> u8 + Send>,
    g: *const dyn Send, h: Box<dyn Send +>, i: &'a dyn Fn() -> u8, j: Box<(dyn Send)>,
    k: Box<dyn Iterator<Item = &'a u8> + 'a>,
}
// case: plus after a sugar return type
struct Prec<'a> {
    a: Box<dyn Fn() -> u8 + Send>, b: &'a (dyn Fn() -> u8 + Send), c: fn() -> &'a (dyn Send + Sync),
    d: Box<dyn Fn(&'a u8) -> Box<dyn Send + 'a> + 'a>, e: *const (dyn Send + Sync),
}
// case: unsized last field
struct Dst { len: usize, data: [u8] }
// case: trait object last field
struct DynTail<'a> { a: u8, b: dyn core::fmt::Debug + Send + 'a }
// case: str tail
struct StrTail(u8, str);
// case: bare trait objects
struct Bare { a: Box<Send>, b: Box<core::fmt::Debug + Send>, c: &'static (Send + Sync), d: Box<for<'a> Fn(&'a u8) + Send> }
// case: 2015 keywords as names
struct Old2015 { dyn: u8, async: u8, await: u8, try: u8, gen: u8, a: Box<dyn::Foo>, b: dyn::Foo }
// case: type macros
struct Macros { a: ty!(), b: ty![u8], c: ty! { u16 }, d: Vec<ty!()>, e: [ty!(); 2], f: (ty!(u8), ty!()) }
// case: type macro with braces before the body
struct MacroWhere<F> where ty!{u8}: Clone, F: Fn() -> ty!{u8} { f: F }
// case: whole item
struct Whole<T: Copy> { t: T }
// case: joined angle and equals
struct Gt<T: Tr<A=u16>=u8, U=Vec<Vec<u8>>>(T, U);
// case: joined shift and equals
struct Shr<T: Into<Vec<u8>>=Vec<u8>>(T);
// case: three closing angles
struct Triple { a: Vec<Vec<Vec<u8>>>, b: Option<Box<dyn Fn()->Vec<u8>>> }
// case: const arguments
struct ConstArgs<const N: usize> {
    a: ArrN<N>, b: ArrN<3>, c: ArrN<{ N }>, d: ArrN<{ 1 + 2 }>, e: ArrN<C>, f: Flag<true>,
    g: Ch<'x'>, h: NegI<-3>, i: NegI<{ -3 }>, j: NegI<-0x10>, k: ArrN<{ m::C }>, l: ArrN<3usize>,
}
// case: lexer traps
struct LexTraps<'a> { a: NegI<-1>, b: Vec<::core::primitive::u8>, c: Box<dyn Fn(&&'a u8)>, d: [u8; (1 - -1i32) as usize], e: Ch<'\''>, f: Ch<'"'>, g: &'a u8 }
// case: associated bindings and bounds
struct Assoc<'a, I: Iterator<Item = u8>, J: IntoIterator<Item: Copy, IntoIter: ExactSizeIterator>, K: Tr<A = u16, G<'a> = &'a u8> + 'a, L: Tr<A: Copy + Default>, M: Iterator<Item: ::core::marker::Copy>>(I, J, &'a K, L, M);
// case: global and relative paths
struct Global { a: ::core::primitive::u8, b: ::std::vec::Vec<::core::primitive::u8>, c: crate::m::T, d: self::m::T, e: std::borrow::Cow<'static, str> }
// case: super paths
pub struct Rel { a: super::m::T, b: self::Local, c: super::helper_mod::X, d: self::super::m::T }
// case: enum of every variant shape
enum E<T> where T: Copy { A, B(T, u8), C { x: T, #[helper] y: u8 }, }
// case: enum discriminants
#[repr(u8)]
enum E2 { A = 1, B(u8) = 2, C { x: u8 } = 3, D = { 2 + 2 }, F = b'x' }
// case: discriminant expressions
enum E3 { A = 1 << 2, B = (3 + 4), C = C as isize, D = -1, E = u8::MAX as isize }
// case: empty enum
enum Never {}
// case: union with generics
#[repr(C)]
union U<'a, T: Copy> where T: 'a { a: T, b: core::mem::ManuallyDrop<String>, c: [u8; 4], d: &'a u8, }
// case: union named union
union union { union: u8 }
// case: attributes on generic parameters
struct ParamAttrs<#[helper] 'a, #[helper(x)] T, #[helper] const N: usize, /** doc */ U = u8>(&'a [T; N], U);
// case: unicode names
struct Größe<'ñ> { größe: u8, 東京: &'ñ u8, _x: u8, __: u8 }
// case: raw lifetimes
struct RawLt<'r#fn, 'r#struct: 'r#fn> { a: &'r#fn u8, b: &'r#struct u8 }
// case: Self inside
struct List { val: u8, next: Option<Box<Self>>, all: Vec<Self>, f: fn(&Self) -> Self }
// case: PhantomData idioms
struct Phantoms<'a, T, U: ?Sized> { a: PhantomData<fn() -> T>, b: PhantomData<*const U>, c: PhantomData<fn(T) -> T>, d: PhantomData<&'a ()>, e: PhantomData<dyn Fn(&'a T) -> &'a U> }
// case: empty parameter list
struct NoParams<>;
// case: empty binders
struct EmptyBinders<T: for<> Copy>(T, for<> fn()) where for<> T: Clone;
// case: trait object default
struct DynDefault<T = dyn Send + Sync>(Box<T>) where T: ?Sized;
// case: field default values
struct FieldDefaults {
    a: u8 = 3, b: Vec<u8> = Vec::new(), c: [u8; 2] = [1, 2], d: fn(u8, u8) -> u8 = |a, b| a + b,
    e: usize = 0 as usize, f: u8, g: Vec<u8>= Vec::new(), h: Result<u8, ()> = Ok::<u8, ()>(1),
    i: bool = 1 < 2 && 3 > 2, pub j: u8 = { 7 },
}
// case: variant field defaults
enum WithDefaults { V { x: u8 = 1, y: u8 }, W }
// case: unsafe fields
struct UnsafeFields { pub unsafe a: u8, unsafe b: u8, c: u8 }
// case: const trait bounds
struct ConstBound<T: const CTr>(T) where T: const CTr;
// case: async bounds
struct AsyncBound<F: async Fn(u8) -> u8>(F);
// case: negative bounds
struct NegBound<T: !Copy>(T) where T: !Sync;
// case: type binders
struct NonLt<T>(T) where for<U> U: Copy, T: for<V> Fn(&V);
// case: unsafe binder types
struct Binder { f: unsafe<'a> &'a u8, g: unsafe<'a, 'b> (&'a u8, &'b u8) }
// case: never type field
struct NeverField { a: u8, b: ! }
// case: return-type notation
struct Rtn<T: RtnTr<m(..): Send>, U>(T, U) where U: RtnTr, U::m(..): Send, <U as RtnTr>::m(..): Sync;
// case: attributes on where predicates
struct WhereAttrs<T>(T) where #[cfg(all())] T: Copy;
// case: pattern type macros
struct Pat { f: std::pat::pattern_type!(u32 is 1..), g: std::pat::pattern_type!(u8 is 0..=9) }
// case: generic const expressions
struct Gce<const N: usize> where [(); N + 1]:, ArrN<{ N * 2 }>: { a: [u8; N + 1], b: ArrN<{ N * 2 }> }
// case: associated const equality
struct ConstEq<T: CTr2<N = 3>, U: CTr2<N = { 4 }>>(T, U);
// case: const bound forms
struct ConstForms<T: [const] CTr, U: ~const CTr>(T, U);
// case: precise capturing bound
struct UseBound<T: use<'a, T>>(T);
// case: closures and turbofish in defaults
struct ClosureDefaults { a: fn() -> u8 = || 3, b: u8 = if true || false { 1 } else { 2 }, c: u8 = <u8 as Tr>::N as u8, d: usize = 0 as Vec<u8, A>, e: u8 }
// case: commas in the types of closures and casts in defaults
struct TypedDefaults {
    a: fn(u8) -> Vec<u8, u8> = |a| -> Vec<u8, u8> { a }, b: fn() -> (u8, u8) = || -> Result<u8, ()> { Ok(1) },
    c: usize = f as fn(u8, u8) -> Map<u8, u8>, d: u8 = move |x: u8| -> HashMap<u8, u16> { x }, e: u8,
}

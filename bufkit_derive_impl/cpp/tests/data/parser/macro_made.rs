// Derive inputs as `macro_rules!` hands them over: `«` and `»` stand for the invisible group the compiler
// puts around a substituted fragment (`$t:ty`, `$v:vis`, `$lt:lifetime`, `$e:expr`, `$p:path`, `$m:meta`,
// `$l:literal`, `$b:block`); `$crate` is one identifier. The test turns the marks into real groups.

// case: every fragment kind of one macro
#[«doc = r" doc via meta"»]
#[«repr(C)»]
«pub» struct Made<«'x», T: «Clone»> {
    a: «u8», b: [u8; «1 + 2»], c: &«'x» «dyn Send + Sync», d: PhantomData<T>,
    e: [u8; «4»], f: [u8; «{ 5 }»], g: <«u8» as Tr>::A, h: $crate::m::T,
}
// case: negative literal and a cast expression
struct Made2<«'y», T: «core::fmt::Debug»> {
    a: «u8», b: [u8; «-1i32 as usize & 7»], c: &«'y» «[u8]», e: [u8; «0»], f: [u8; «{0}»],
    g: <«u8» as Tr>::A, h: $crate::m::T,
}
// case: empty visibility before a unit struct
«» struct Empty1;
// case: restricted visibility before a unit struct
«pub(crate)» struct Empty2;
// case: nested type fragments
struct Nested { a: «Vec<«u8»>», b: ««u8»», c: Option<«Box<«dyn Send»>»> }
// case: fragments as tuple fields
pub struct Tup(«pub» «u8», «» «(u8, u16)», pub «(u8, u16)», «pub(crate)» u8);
// case: fragments as field visibilities
struct Fields { «pub» a: u8, «» b: u8, «pub(in crate::m)» c: u8 }
// case: a lifetime fragment in bounds and where clauses
struct Lt<«'a», «'b»: «'a», T: «'a» + ?Sized> where «'b»: «'a», T: «'b» { a: &«'a» &«'b» T }
// case: fragments as bounds and where-bounded types
struct Bounds<T: «Clone» + «core::fmt::Debug»> where «Vec<T>»: «Default», «T»: Copy { t: T }
// case: fragments as generic and const arguments
struct Args<const N: usize> { a: ArrN<«3»>, b: ArrN<«{ N }»>, c: ArrN<«N + 1»>, d: Vec<«u8»>, e: Flag<«true»> }
// case: fragments as defaults
struct Defaults<T = «u8», const N: usize = «3»>(T);
// case: a type fragment after a reference and in a qualified path
struct Refs<'a> { a: &'a «dyn Fn() -> u8 + Send», b: <«Vec<u8>» as IntoIterator>::Item, c: *const «dyn Send + Sync» }
// case: a path fragment as a trait bound and in an attribute
#[«helper»(x)]
struct PathFrag<T: «core::marker::Copy»>(T);
// case: an expression fragment as a discriminant
enum Disc { A = «1 + 2», B = «-1», C }

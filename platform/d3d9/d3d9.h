// Direct3D 9 as the system calls it: the records, constants and interfaces of the fixed-function
// subset in use, with their Direct3D 9 names and numbers. Behind them lies a software device
// (see device.cpp) that draws into memory and presents into a window of this program.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"

using HANDLE = void *;
// Declared only, because it appears solely as the pointer type of Present's dirty region, so its
// layout is never needed here.
struct RGNDATA;

// ---------------------------------------------------------------------------------------------
// Scalars and enumerations

using D3DCOLOR = DWORD;

// Packs each channel's low byte into one 32-bit value, alpha highest: D3DCOLOR_ARGB(0x80, 0xFF,
// 0x10, 0x00) is 0x80FF1000. The & 0xFF keeps a too-large channel from spilling into its
// neighbour, so a channel of 0x1FF counts as 0xFF.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Alpha is fixed at 0xFF, so D3DCOLOR_XRGB(0, 0, 0) is 0xFF000000, not 0.
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }

// The value callers pass as Direct3DCreate9's sdkVersion.
constexpr UINT D3D_SDK_VERSION = 31;
// Adapter ordinal 0, the first argument of the IDirect3D9 queries.
constexpr UINT D3DADAPTER_DEFAULT = 0;

// Puts the first character in the lowest byte. Each goes through BYTE first, so a char above 0x7F
// does not sign-extend into the upper bytes. For example, MakeFourCC('D', 'X', 'T', '1') is
// 0x31545844.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) |
         (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// The underlying DWORD keeps the type 32 bits wide, and it can hold the four-character codes,
// which lie far above the small numbered formats.
enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A8P8 = 40,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_V8U8 = 60,
  D3DFMT_L6V5U5 = 61,
  D3DFMT_X8L8V8U8 = 62,
  D3DFMT_Q8W8V8U8 = 63,
  D3DFMT_V16U16 = 64,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  // The buffer formats: D3DVERTEXBUFFER_DESC defaults to D3DFMT_VERTEXDATA and D3DINDEXBUFFER_DESC
  // to D3DFMT_INDEX16. An index buffer of 600 bytes holds 300 INDEX16 indices or 150 INDEX32 ones.
  D3DFMT_VERTEXDATA = 100,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  // Packed and compressed formats named by four-character codes rather than small numbers.
  D3DFMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
  D3DFMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
  D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// The device type taken by GetDeviceCaps and CreateDevice; D3DCAPS9 starts at D3DDEVTYPE_HAL.
enum D3DDEVTYPE : DWORD {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
  D3DDEVTYPE_NULLREF = 4,
};

enum D3DPOOL : DWORD {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

// What a resource's GetType reports; it is also the resourceType argument of CheckDeviceFormat.
enum D3DRESOURCETYPE : DWORD {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DMULTISAMPLE_TYPE : DWORD {
  D3DMULTISAMPLE_NONE = 0,
  D3DMULTISAMPLE_NONMASKABLE = 1,
};

// Numbered from 1, so the 0 that D3DPRESENT_PARAMETERS starts with names no swap effect.
enum D3DSWAPEFFECT : DWORD {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : DWORD {
  D3DBACKBUFFER_TYPE_MONO = 0,
  D3DBACKBUFFER_TYPE_LEFT = 1,
  D3DBACKBUFFER_TYPE_RIGHT = 2,
};

// A draw's primitive count turns into vertices by type. A list of N triangles uses 3N vertices, a
// strip or fan N + 2, a line list 2N, a line strip N + 1, and a point list N.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// D3DTS_TEXTUREn for stage n is D3DTS_TEXTURE0 + n, so stage 3 is 19, and the world matrix sits
// apart at 256. Slots between the two named texture ends need a cast back to this type.
enum D3DTRANSFORMSTATETYPE : DWORD {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE7 = 23,
  D3DTS_WORLD = 256,
};

// The list skips numbers that name no state here, so it cannot be walked as a dense range.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGSTART = 36,
  D3DRS_FOGEND = 37,
  D3DRS_FOGDENSITY = 38,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  // The wrap states come in two runs. D3DRS_WRAPn is 128 + n for n up to 7 and 190 + n from 8 on,
  // so D3DRS_WRAP9 is 199; only the ends of the second run are named.
  D3DRS_WRAP0 = 128,
  D3DRS_WRAP1 = 129,
  D3DRS_WRAP2 = 130,
  D3DRS_WRAP3 = 131,
  D3DRS_WRAP4 = 132,
  D3DRS_WRAP5 = 133,
  D3DRS_WRAP6 = 134,
  D3DRS_WRAP7 = 135,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
  D3DRS_POINTSCALE_A = 158,
  D3DRS_POINTSCALE_B = 159,
  D3DRS_POINTSCALE_C = 160,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_PATCHEDGESTYLE = 163,
  D3DRS_DEBUGMONITORTOKEN = 165,
  D3DRS_POINTSIZE_MAX = 166,
  D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_TWEENFACTOR = 170,
  D3DRS_BLENDOP = 171,
  D3DRS_POSITIONDEGREE = 172,
  D3DRS_NORMALDEGREE = 173,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_ANTIALIASEDLINEENABLE = 176,
  D3DRS_MINTESSELLATIONLEVEL = 178,
  D3DRS_MAXTESSELLATIONLEVEL = 179,
  D3DRS_ADAPTIVETESS_X = 180,
  D3DRS_ADAPTIVETESS_Y = 181,
  D3DRS_ADAPTIVETESS_Z = 182,
  D3DRS_ADAPTIVETESS_W = 183,
  D3DRS_ENABLEADAPTIVETESSELLATION = 184,
  // The CCW_ stencil states take effect for counterclockwise triangles while
  // D3DRS_TWOSIDEDSTENCILMODE is on.
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  D3DRS_CCW_STENCILFAIL = 186,
  D3DRS_CCW_STENCILZFAIL = 187,
  D3DRS_CCW_STENCILPASS = 188,
  D3DRS_CCW_STENCILFUNC = 189,
  D3DRS_COLORWRITEENABLE1 = 190,
  D3DRS_COLORWRITEENABLE2 = 191,
  D3DRS_COLORWRITEENABLE3 = 192,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  D3DRS_DEPTHBIAS = 195,
  D3DRS_WRAP8 = 198,
  D3DRS_WRAP15 = 205,
  // With D3DRS_SEPARATEALPHABLENDENABLE on, the alpha channel blends by the three states that
  // follow, and color keeps D3DRS_SRCBLEND, D3DRS_DESTBLEND and D3DRS_BLENDOP.
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
};

// Per-stage states for SetTextureStageState. The numbers 12 to 21, 25 and 29 to 31 name nothing
// here.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
  D3DTSS_CONSTANT = 32,
};

// SetSamplerState's types, numbered 1 to 13 without gaps.
enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
  D3DSAMP_ELEMENTINDEX = 12,
  D3DSAMP_DMAPOFFSET = 13,
};

// Texture-stage operations (D3DTSS_COLOROP, D3DTSS_ALPHAOP).
enum D3DTEXTUREOP : DWORD {
  // Setting D3DTOP_DISABLE as a stage's color operation ends the cascade at that stage.
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  // MODULATE multiplies its two arguments, and the 2X and 4X forms scale the product. For example,
  // 0.5 by 0.5 gives 0.25, or 0.5 under MODULATE2X.
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
};

// Texture-stage arguments (D3DTSS_COLORARG1 and the like).
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
// The low four bits (D3DTA_SELECTMASK) pick the source, and the flags above them modify it.
// D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE is 0x22, and masking it gives back D3DTA_TEXTURE (2).
// D3DTA_DIFFUSE is 0, so an argument with no source bits reads the diffuse color.
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_CONSTANT = 0x00000006;
// COMPLEMENT takes 1 minus the source, so 0.25 becomes 0.75. ALPHAREPLICATE copies the source's
// alpha into its color channels.
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// D3DTEXF_NONE (0) belongs to the mip filter, where it turns mipmapping off.
enum D3DTEXTUREFILTERTYPE : DWORD {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

enum D3DTEXTUREADDRESS : DWORD {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};

// Factors for D3DRS_SRCBLEND and D3DRS_DESTBLEND. SRCALPHA with INVSRCALPHA is the usual
// translucency: a source of alpha 0.25 keeps 75% of what lies behind it.
enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
};

// Combines the two weighted colors; MIN and MAX compare the colors themselves rather than weighted
// ones.
enum D3DBLENDOP : DWORD {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};

// For the alpha test a pixel's alpha is compared with D3DRS_ALPHAREF. D3DCMP_GREATER with a
// reference of 0 drops fully transparent pixels and keeps the rest.
enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// Values of D3DRS_ZENABLE; D3DZB_USEW asks for w-buffering instead of z.
enum D3DZBUFFERTYPE : DWORD {
  D3DZB_FALSE = 0,
  D3DZB_TRUE = 1,
  D3DZB_USEW = 2,
};

enum D3DFILLMODE : DWORD {
  D3DFILL_POINT = 1,
  D3DFILL_WIREFRAME = 2,
  D3DFILL_SOLID = 3,
};

enum D3DSHADEMODE : DWORD {
  D3DSHADE_FLAT = 1,
  D3DSHADE_GOURAUD = 2,
  D3DSHADE_PHONG = 3,
};

// D3DCULL_CCW drops triangles whose vertices run counterclockwise on screen, D3DCULL_CW those
// running clockwise, and D3DCULL_NONE draws both.
enum D3DCULL : DWORD {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
};

// Only KEEP is named here, leaving the stencil value unchanged.
enum D3DSTENCILOP : DWORD {
  D3DSTENCILOP_KEEP = 1,
};

// Values of the D3DRS_*MATERIALSOURCE states. Lighting takes that color from the material (0), the
// vertex's diffuse (COLOR1) or its specular (COLOR2).
enum D3DMATERIALCOLORSOURCE : DWORD {
  D3DMCS_MATERIAL = 0,
  D3DMCS_COLOR1 = 1,
  D3DMCS_COLOR2 = 2,
};

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
// A position already in screen space with reciprocal w; such vertices skip transforms and
// lighting.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// Isolates the position kind: (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW tells screen-space
// vertices from D3DFVF_XYZ ones.
constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of texture-coordinate sets sits in bits 8 to 11, read as (fvf & D3DFVF_TEXCOUNT_MASK)
// >> D3DFVF_TEXCOUNT_SHIFT. For example, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 is 0x142, which
// gives 1.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
// Each set holds two floats, so an XYZ, DIFFUSE, TEX1 vertex is 12 + 4 + 8 = 24 bytes.
constexpr DWORD D3DFVF_TEX2 = 0x200;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
// Bits of Clear's flags. The color goes to the target, z to the depth buffer and stencil to the
// stencil buffer, each only when its bit is set; TARGET | ZBUFFER is 0x3.
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Lock flags.
constexpr DWORD D3DLOCK_READONLY = 0x10;
// DISCARD hands out the buffer without keeping its contents. NOOVERWRITE promises not to touch
// data that earlier draws still use.
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// Usage flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
// Bits of the usage argument of the Create calls and of the descriptions' Usage field.
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x400;

// Device creation behaviour flags.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
// Bits of CreateDevice's behaviorFlags. The vertex-processing choice is one of the three bits from
// 0x20 to 0x80, and the others are ORed with it.
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Presentation intervals and flags.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
// Values of D3DPRESENT_PARAMETERS::PresentationInterval, which starts at DEFAULT (0); IMMEDIATE is
// the top bit alone.
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;
// A D3DPRESENT_PARAMETERS::Flags bit asking for a back buffer that LockRect can open.
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

// Capability bits.
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10;
// Bits of D3DCAPS9::DevCaps, tested with &, as in caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT.
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
// Bits of D3DCAPS9::PrimitiveMiscCaps.
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x2;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x10;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x20;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x40;
constexpr DWORD D3DPMISCCAPS_BLENDOP = 0x800;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x10;
// Bits of D3DCAPS9::TextureCaps. POW2 with NONPOW2CONDITIONAL allows other sizes under limits, and
// POW2 alone does not.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x4000;
// Bits of D3DCAPS9::TextureFilterCaps: the minification filters are in the low bytes and the
// magnification filters in the top byte.
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
// One bit per D3DBLEND value, bit n - 1 for value n: D3DBLEND_SRCALPHA (5) is 1 << 4 = 0x10.
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x1;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x2;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x4;
constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x8;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x10;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x20;
constexpr DWORD D3DPBLENDCAPS_DESTALPHA = 0x40;
constexpr DWORD D3DPBLENDCAPS_INVDESTALPHA = 0x80;
constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x100;
constexpr DWORD D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
// The same rule as the blend bits, for D3DCMP values: D3DCMP_ALWAYS (8) is 1 << 7 = 0x80.
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x80;
// The same rule again, for D3DTEXTUREOP values: D3DTOP_MODULATE (4) is 0x8.
constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x1;
constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x2;
constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x4;
constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x8;

// Results.
constexpr HRESULT MakeD3DResult(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }
// D3D_OK is S_OK (0). Each error below goes through MakeD3DResult, which sets the top bit through
// 0x88760000, so the result is negative as an HRESULT and fails a < 0 test. For example,
// MakeD3DResult(2156) is 0x8876086C.
constexpr HRESULT D3D_OK = S_OK;
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DResult(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3DResult(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3DResult(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3DResult(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3DResult(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3DResult(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3DResult(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeD3DResult(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DResult(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3DResult(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3DResult(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3DResult(2087);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3DResult(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3DResult(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DResult(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DResult(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DResult(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DResult(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DResult(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DResult(2156);
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DResult(2157);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeD3DResult(540);

// ---------------------------------------------------------------------------------------------
// Records

struct D3DRECT {
  // Given by corners, not by width and height.
  LONG x1 = 0;
  LONG y1 = 0;
  LONG x2 = 0;
  LONG y2 = 0;
};

struct D3DMATRIX {
  // The named fields and m share storage row by row: m[i][j] is _(i+1)(j+1). The translation row
  // _41, _42, _43 is therefore m[3][0] to m[3][2].
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

// Channels as floats, with 0 to 1 the usual range, where D3DCOLOR holds bytes of 0 to 255. All
// four, alpha included, start at zero.
struct D3DCOLORVALUE {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// Power is the specular exponent. Every color starts at zero, so a material left at its defaults
// gives black under lighting.
struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power = 0;
};

// A pixel rectangle plus the depth range MinZ to MaxZ. A default viewport covers no pixels.
struct D3DVIEWPORT9 {
  DWORD X = 0;
  DWORD Y = 0;
  DWORD Width = 0;
  DWORD Height = 0;
  float MinZ = 0;
  float MaxZ = 0;
};

struct D3DDISPLAYMODE {
  UINT Width = 0;
  UINT Height = 0;
  UINT RefreshRate = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// CreateDevice takes this by non-const pointer, so it can write into it. Each field starts at
// zero.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0;
  UINT BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  DWORD MultiSampleQuality = 0;
  // 0 is none of the D3DSWAPEFFECT values.
  D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
  HWND hDeviceWindow = 0;
  BOOL Windowed = FALSE;
  BOOL EnableAutoDepthStencil = FALSE;
  D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  DWORD Flags = 0;
  UINT FullScreen_RefreshRateInHz = 0;
  UINT PresentationInterval = 0;
};

// The size of Driver and Description in chars, including the terminating null.
constexpr int MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9 {
  // The arrays start zero-filled, so any text written shorter than the array ends in a null.
  char Driver[MAX_DEVICE_IDENTIFIER_STRING] = {};
  char Description[MAX_DEVICE_IDENTIFIER_STRING] = {};
  char DeviceName[32] = {};
  LARGE_INTEGER DriverVersion = 0;
  DWORD VendorId = 0;
  DWORD DeviceId = 0;
  DWORD SubSysId = 0;
  DWORD Revision = 0;
  GUID DeviceIdentifier;
  DWORD WHQLLevel = 0;
};

// What GetDesc and GetLevelDesc report.
struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  DWORD MultiSampleQuality = 0;
  UINT Width = 0;
  UINT Height = 0;
};

// Size is in bytes; Size and FVF echo CreateVertexBuffer's length and fvf.
struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_VERTEXDATA;
  D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
  DWORD FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_INDEX16;
  D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
};

// Rows of pBits start Pitch bytes apart, so row y begins at pBits + y * Pitch. Pitch can exceed
// the width times the bytes per pixel.
struct D3DLOCKED_RECT {
  INT Pitch = 0;
  void *pBits = nullptr;
};

// Every capability starts at 0, that is nothing supported, until GetDeviceCaps fills it in.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  UINT AdapterOrdinal = 0;
  DWORD Caps = 0;
  DWORD Caps2 = 0;
  DWORD Caps3 = 0;
  DWORD PresentationIntervals = 0;
  DWORD CursorCaps = 0;
  DWORD DevCaps = 0;
  DWORD PrimitiveMiscCaps = 0;
  DWORD RasterCaps = 0;
  DWORD ZCmpCaps = 0;
  DWORD SrcBlendCaps = 0;
  DWORD DestBlendCaps = 0;
  DWORD AlphaCmpCaps = 0;
  DWORD ShadeCaps = 0;
  DWORD TextureCaps = 0;
  DWORD TextureFilterCaps = 0;
  DWORD CubeTextureFilterCaps = 0;
  DWORD VolumeTextureFilterCaps = 0;
  DWORD TextureAddressCaps = 0;
  DWORD VolumeTextureAddressCaps = 0;
  DWORD LineCaps = 0;
  DWORD MaxTextureWidth = 0;
  DWORD MaxTextureHeight = 0;
  DWORD MaxVolumeExtent = 0;
  DWORD MaxTextureRepeat = 0;
  DWORD MaxTextureAspectRatio = 0;
  DWORD MaxAnisotropy = 0;
  float MaxVertexW = 0;
  float GuardBandLeft = 0;
  float GuardBandTop = 0;
  float GuardBandRight = 0;
  float GuardBandBottom = 0;
  float ExtentsAdjust = 0;
  DWORD StencilCaps = 0;
  DWORD FVFCaps = 0;
  DWORD TextureOpCaps = 0;
  // MaxTextureBlendStages bounds the stages of the cascade, and MaxSimultaneousTextures bounds how
  // many textures can be bound at once.
  DWORD MaxTextureBlendStages = 0;
  DWORD MaxSimultaneousTextures = 0;
  DWORD VertexProcessingCaps = 0;
  DWORD MaxActiveLights = 0;
  DWORD MaxUserClipPlanes = 0;
  DWORD MaxVertexBlendMatrices = 0;
  DWORD MaxVertexBlendMatrixIndex = 0;
  float MaxPointSize = 0;
  DWORD MaxPrimitiveCount = 0;
  DWORD MaxVertexIndex = 0;
  DWORD MaxStreams = 0;
  DWORD MaxStreamStride = 0;
  DWORD VertexShaderVersion = 0;
  DWORD MaxVertexShaderConst = 0;
  DWORD PixelShaderVersion = 0;
  float PixelShader1xMaxValue = 0;
  DWORD DevCaps2 = 0;
  float MaxNpatchTessellationLevel = 0;
  DWORD Reserved5 = 0;
  UINT MasterAdapterOrdinal = 0;
  UINT AdapterOrdinalInGroup = 0;
  UINT NumberOfAdaptersInGroup = 0;
  DWORD DeclTypes = 0;
  DWORD NumSimultaneousRTs = 0;
  DWORD StretchRectFilterCaps = 0;
};

// ---------------------------------------------------------------------------------------------
// Interfaces. Every object is counted by hand: AddRef and Release return the count left, and an
// object goes when its count reaches 0.

class IDirect3DDevice9;
class IDirect3DSurface9;

// Holds only AddRef and Release. The destructor is protected, so delete through an interface
// pointer does not compile, and Release is the way an object goes.
class IUnknown {
public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  virtual ~IUnknown() = default;
};

// GetDevice gives the device that made the resource.
class IDirect3DResource9 : public IUnknown {
public:
  virtual HRESULT GetDevice(IDirect3DDevice9 **device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
  // Counts the mip levels, the top one included. A 256 x 256 texture with its full chain has 9
  // (256, 128, ..., 1).
  virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
  // Level 0 is the full size, and each following level halves both sides, down to 1. Level 2 of a
  // 256 x 64 texture is 64 x 16.
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) = 0;
  // The surface of one level; it counts with the texture (holding it holds the texture).
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **surface) = 0;
  // Each LockRect is paired with an UnlockRect of the same level.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC *desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
  // offset and size are counted in bytes into the buffer.
  virtual HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC *desc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
  virtual HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC *desc) = 0;
};

// The adapter-level object that Direct3DCreate9 returns; it answers queries about formats and caps
// and makes the device.
class IDirect3D9 : public IUnknown {
public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9 *identifier) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) = 0;
  // Answers with an HRESULT, not a bool: D3D_OK means checkFormat can be used for resourceType
  // with usage.
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) = 0;
  // Asks whether depthStencilFormat can go with renderTargetFormat; D3D_OK means yes.
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType,
                                         D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 *caps) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS *presentParameters,
                               IDirect3DDevice9 **device) = 0;
};

class IDirect3DDevice9 : public IUnknown {
public:
  virtual HRESULT TestCooperativeLevel() = 0;
  // A count in bytes.
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT GetDirect3D(IDirect3D9 **direct3D) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9 *caps) = 0;
  // swapChain and backBuffer are indices, 0 for the first.
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9 **surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9 **surface) = 0;
  virtual HRESULT Present(const RECT *sourceRect, const RECT *destRect, HWND destWindowOverride,
                          const RGNDATA *dirtyRegion) = 0;

  // On success *texture holds one reference for the caller, which gives it back with Release.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9 **texture,
                                HANDLE *sharedHandle) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9 **buffer, HANDLE *sharedHandle) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9 **buffer, HANDLE *sharedHandle) = 0;

  // Draw calls fall between BeginScene and EndScene, and Present comes after EndScene.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // When count is nonzero, rects lists that many rectangles to clear. z is a depth from 0 to 1 and
  // stencil the value written.
  virtual HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;

  // The slot is D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION or a texture stage's D3DTS_TEXTUREn.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9 *viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9 *viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9 *material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9 *material) = 0;

  // The value is a DWORD whatever the state: an enum, a 0 or 1, a color, or a float's bits as for
  // D3DRS_FOGSTART, where 1.0f is 0x3F800000.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) = 0;
  // The stage holds a reference to the bound texture until another one (or none) is bound.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9 *texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9 **texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       DWORD *value) = 0;
  // Sampler indices follow the texture stages.
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD *value) = 0;

  // The bits are D3DFVF_ values joined with |.
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT GetFVF(DWORD *fvf) = 0;
  // offset and stride are bytes, so vertex i of a draw is read at offset + i * stride.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset,
                                  UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9 *indices) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // Each index k read from startIndex onward names vertex baseVertexIndex + k, so a base of 100
  // and an index of 2 reach vertex 102. minVertexIndex and numVertices bound the vertices that the
  // indices reach.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                       UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                       UINT primitiveCount) = 0;
  // The vertices come from caller memory instead of a buffer. Two strip triangles with a 32-byte
  // stride read 4 x 32 = 128 bytes.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                  const void *vertexData, UINT vertexStride) = 0;
};

// A new Direct3D 9 object with one reference, or null when the adapter is unavailable.
IDirect3D9 *Direct3DCreate9(UINT sdkVersion);

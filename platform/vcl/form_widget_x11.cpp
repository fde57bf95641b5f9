// The form's picture presented through the X server (Xlib's names clash with the VCL's, so this
// piece of the form widget lives apart from the rest).
#include "platform/vcl/form_widget_x11.h"

#include "platform/vcl/changed_rectangles.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace vcl {
namespace {

// X errors on this connection (a window the form's end destroyed first, shared memory the
// server cannot reach) are noted instead of ending the program, as Xlib would.
class NotedErrors {
public:
  NotedErrors() : previous_(XSetErrorHandler(&Note)) { failed_ = false; }
  ~NotedErrors() { XSetErrorHandler(previous_); }
  bool Failed() const { return failed_; }

private:
  static int Note(Display *, XErrorEvent *) {
    failed_ = true;
    return 0;
  }
  static inline bool failed_ = false;
  XErrorHandler previous_;
};

} // namespace

struct ServerScaledPicture::X11State {
  Display *display = nullptr;
  Window window = 0;
  XShmSegmentInfo shm{};
  XImage *image = nullptr;
  bool attached = false;
  Pixmap pixmap = 0;
  // The pixmap is the shared memory itself (the server reads the picture where it was written),
  // or, where the server cannot do that, a copy the picture is put into.
  bool pixmapShared = false;
  GC gc = nullptr;
  Picture source = 0;
  Picture target = 0;
  QSize mode;
  QSize placed;
  // A round trip asked for right after the last picture's requests: its reply says the server
  // has read that picture out of the shared memory.
  xcb_get_input_focus_cookie_t pictureRead{};
  bool sent = false;
  // The number of the picture the server holds (0 when it came with none).
  std::uint64_t held = 0;
  // The next picture goes whole: nothing is on the screen yet, the picture was placed anew, or
  // the server asked for the window to be drawn again.
  bool wholeDue = true;

  ~X11State() {
    NotedErrors errors;
    if (target)
      XRenderFreePicture(display, target);
    if (source)
      XRenderFreePicture(display, source);
    if (gc)
      XFreeGC(display, gc);
    if (pixmap)
      XFreePixmap(display, pixmap);
    if (attached)
      XShmDetach(display, &shm);
    if (image) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char *>(-1))
      shmdt(shm.shmaddr);
    if (window)
      XDestroyWindow(display, window);
    XCloseDisplay(display);
  }

  // Our pixels are A8R8G8B8 words in memory order; the image must hold them unchanged.
  bool ImageTakesOurPixels() const {
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
           image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  }

  bool AttachSharedMemory() {
    shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                       IPC_CREAT | 0600);
    if (shm.shmid < 0)
      return false;
    shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    NotedErrors errors;
    attached = shm.shmaddr != reinterpret_cast<char *>(-1) && XShmAttach(display, &shm);
    XSync(display, False);
    // The segment goes once both sides have let go of it.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    attached = attached && !errors.Failed();
    return attached;
  }

  Pixmap SharedPixmap() const {
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps) || !pixmaps ||
        XShmPixmapFormat(display) != ZPixmap)
      return 0;
    return XShmCreatePixmap(display, window, shm.shmaddr, const_cast<XShmSegmentInfo *>(&shm),
                            static_cast<unsigned>(mode.width()),
                            static_cast<unsigned>(mode.height()), 24);
  }

  std::uint8_t *ImageRow(int y) const {
    return reinterpret_cast<std::uint8_t *>(image->data) +
           static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
  }

  // Asked for after a picture's requests, the reply comes in the same pass of the server over
  // them and is read before the next picture: neither side waits on the other in between.
  void AskPictureRead() {
    xcb_connection_t *connection = XGetXCBConnection(display);
    pictureRead = xcb_get_input_focus(connection);
    xcb_flush(connection);
  }

  void AwaitPictureRead() {
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_get_input_focus_reply(XGetXCBConnection(display), pictureRead, &error));
    std::free(error);
  }

  // Exposures since the last picture (the server lost what the window showed).
  bool Exposed() {
    bool exposed = false;
    XEvent event;
    while (XCheckWindowEvent(display, window, ExposureMask, &event))
      exposed = true;
    return exposed;
  }

  // Copies the rectangle of the picture into the image.
  void Copy(const std::uint8_t *pixels, int pitch, const QRect &rectangle) {
    CopyRectangle(pixels, pitch, ImageRow(0), image->bytes_per_line, rectangle);
  }

  // Copies the tiles of the picture that are to be sent (RectanglesToSend, comparing with the
  // image, the picture the server holds) into the image, and hands back their rectangles.
  std::vector<QRect> CopyDifferingTiles(const std::uint8_t *pixels, int pitch,
                                        const win32::ChangedTiles *changes) {
    std::vector<QRect> rectangles =
        RectanglesToSend(pixels, pitch, changes, {mode, held, ImageRow(0), image->bytes_per_line});
    for (const QRect &rectangle : rectangles)
      Copy(pixels, pitch, rectangle);
    return rectangles;
  }

  // The rectangles go to the server, which composites the window's pixels over them in one go,
  // clipped to them.
  void Send(const std::vector<QRect> &rectangles) {
    if (rectangles.empty())
      return;
    std::vector<XRectangle> clip;
    for (const QRect &rectangle : rectangles) {
      if (!pixmapShared)
        XShmPutImage(display, pixmap, gc, image, rectangle.x(), rectangle.y(), rectangle.x(),
                     rectangle.y(), static_cast<unsigned>(rectangle.width()),
                     static_cast<unsigned>(rectangle.height()), False);
      const QRect placedRectangle = PlacedRectangle(rectangle, mode, placed);
      clip.push_back({static_cast<short>(placedRectangle.x()),
                      static_cast<short>(placedRectangle.y()),
                      static_cast<unsigned short>(placedRectangle.width()),
                      static_cast<unsigned short>(placedRectangle.height())});
    }
    XRenderSetPictureClipRectangles(display, target, 0, 0, clip.data(),
                                    static_cast<int>(clip.size()));
    XRenderComposite(display, PictOpSrc, source, None, target, 0, 0, 0, 0, 0, 0,
                     static_cast<unsigned>(placed.width()), static_cast<unsigned>(placed.height()));
  }
};

ServerScaledPicture::ServerScaledPicture(std::unique_ptr<X11State> state) : x_(std::move(state)) {}

ServerScaledPicture::~ServerScaledPicture() = default;

std::unique_ptr<ServerScaledPicture> ServerScaledPicture::Create(WId parent, QSize mode) {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  auto x = std::make_unique<X11State>();
  x->display = display;
  x->mode = mode;
  int eventBase = 0;
  int errorBase = 0;
  XWindowAttributes attributes{};
  if (!XShmQueryExtension(display) || !XRenderQueryExtension(display, &eventBase, &errorBase) ||
      !XShapeQueryExtension(display, &eventBase, &errorBase) ||
      !XGetWindowAttributes(display, parent, &attributes) || attributes.depth != 24)
    return nullptr;
  XRenderPictFormat *format = XRenderFindVisualFormat(display, attributes.visual);
  x->image =
      XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &x->shm,
                      static_cast<unsigned>(mode.width()), static_cast<unsigned>(mode.height()));
  if (!format || !x->image || !x->ImageTakesOurPixels() || !x->AttachSharedMemory())
    return nullptr;
  XSetWindowAttributes set{};
  set.background_pixmap = None;
  set.event_mask = ExposureMask;
  x->window = XCreateWindow(display, parent, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixmap | CWEventMask, &set);
  x->pixmap = x->SharedPixmap();
  x->pixmapShared = x->pixmap != 0;
  if (!x->pixmapShared)
    x->pixmap = XCreatePixmap(display, x->window, static_cast<unsigned>(mode.width()),
                              static_cast<unsigned>(mode.height()), 24);
  x->gc = XCreateGC(display, x->pixmap, 0, nullptr);
  x->source = XRenderCreatePicture(display, x->pixmap, format, 0, nullptr);
  x->target = XRenderCreatePicture(display, x->window, format, 0, nullptr);
  XRenderSetPictureFilter(display, x->source, const_cast<char *>(FilterFast), nullptr, 0);
  // The pointer passes through, as if the picture were painted on the form's window itself: no
  // crossing events, and every motion is the form window's.
  XShapeCombineRectangles(display, x->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XMapWindow(display, x->window);
  NotedErrors errors;
  XSync(display, False);
  if (errors.Failed())
    return nullptr;
  return std::unique_ptr<ServerScaledPicture>(new ServerScaledPicture(std::move(x)));
}

void ServerScaledPicture::Place(const QRect &target) {
  const int width = std::max(target.width(), 1);
  const int height = std::max(target.height(), 1);
  XMoveResizeWindow(x_->display, x_->window, target.x(), target.y(), static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  // The transform maps the window's pixels back onto the picture's.
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(double(x_->mode.width()) / width);
  transform.matrix[1][1] = XDoubleToFixed(double(x_->mode.height()) / height);
  transform.matrix[2][2] = XDoubleToFixed(1);
  XRenderSetPictureTransform(x_->display, x_->source, &transform);
  x_->placed = QSize(width, height);
  x_->wholeDue = true;
  XFlush(x_->display);
}

bool ServerScaledPicture::Takes(QSize picture, bool fullScreen) const {
  return fullScreen && picture == x_->mode;
}

void ServerScaledPicture::Paint(QPainter &painter, const QRegion &region) const {
  for (const QRect &rectangle : region)
    painter.fillRect(rectangle, Qt::black);
}

void ServerScaledPicture::Show(const std::uint32_t *pixels, int, int, int pitch,
                               const win32::ChangedTiles *changes) {
  // Errors of the last picture's requests come in with the replies and events read here.
  NotedErrors errors;
  // The server must have read the last picture out of the shared memory before it is compared and
  // rewritten.
  if (x_->sent)
    x_->AwaitPictureRead();
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(pixels);
  if (x_->Exposed() || x_->wholeDue) {
    const QRect whole(QPoint(0, 0), x_->mode);
    x_->Copy(bytes, pitch, whole);
    x_->Send({whole});
    x_->wholeDue = false;
  } else {
    x_->Send(x_->CopyDifferingTiles(bytes, pitch, changes));
  }
  x_->AskPictureRead();
  x_->sent = true;
  x_->held = changes ? changes->picture : 0;
}

} // namespace vcl

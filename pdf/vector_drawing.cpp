/*
 * Turns report views into PDF path operators on the page's content stream: lines with arrow heads,
 * plain and rounded rectangles, ellipses, triangles, diamonds, diagonals, check marks, a page fill
 * and single frame sides. Coordinates come either as BoxTexts' preformatted operand texts or, for
 * curves and computed points, through PageGeometry, which maps report positions to PDF points.
 * Drawers set dash, stroke colour, width and fill colour before their path and end with a paint
 * operator: S strokes only, B fills and strokes.
 */
#include "pdf/vector_drawing.h"

#include <cmath>

namespace kx::pdf {

namespace {

using report::kClNone;

struct PointPt {
  Real x, y;
};

// Formats a point as the "x y" operand pair that m and l take.
std::string Pt(PointPt p) { return PdfNumber(p.x) + " " + PdfNumber(p.y); }

// A stroked straight line between two points given as operand texts.
void StrokeSegment(ContentStream& out, const std::string& from, const std::string& to) {
  out.WriteOp(from, "m");
  out.WriteOp(to, "l");
  out.WriteOp("", "S");
}

// The point of the line at the arrow's length from the tip, towards the other end.
PointPt ArrowBase(PointPt tip, PointPt other, Real a) {
  // Intersects the line y = m x + c with a circle of radius a about the tip, giving aa x² + bq x +
  // cq = 0. Example: tip (0,0), other (4,3), a = 2.5 gives m = 0.75, c = 0, aa = 1.5625, bq = 0,
  // cq = −6.25, dq = 39.0625, so x = 2 and the base is (2, 1.5).
  if (tip.x != other.x) {
    const Real m = (tip.y - other.y) / (tip.x - other.x);
    const Real c = (tip.x * other.y - other.x * tip.y) / (tip.x - other.x);
    const Real aa = m * m + 1;
    const Real bq = 2 * (m * (c - tip.y) - tip.x);
    const Real cq = tip.x * tip.x + (c - tip.y) * (c - tip.y) - a * a;
    const Real dq = bq * bq - 4 * aa * cq;
    Real x = (std::sqrt(dq) - bq) / (2 * aa);
    // A root beyond both ends lies on the tip's far side, so the other root is taken instead.
    if ((x > other.x && x > tip.x) || (x < other.x && x < tip.x)) x = (-std::sqrt(dq) - bq) / (2 * aa);
    return {x, m * x + c};
  }
  // For a vertical line, step a along y, flipping direction if that left the span between the
  // ends.
  Real y = tip.y - a;
  if ((y > other.y && y > tip.y) || (y < other.y && y < tip.y)) y = tip.y + a;
  return {tip.x, y};
}

void ArrowHead(const PageContext& page, const report::LineView& line, PointPt tip, PointPt other) {
  auto& out = page.content;
  const Real a = kPointsPerPixel * line.arrow_length;
  const Real b = kPointsPerPixel * line.arrow_width;
  const PointPt base = ArrowBase(tip, other, a);
  PointPt p1, p2;
  // The barbs lie b to either side of the base, perpendicular to the line, since (sin t, −cos t)
  // is normal to (cos t, sin t). Horizontal and vertical lines use axis offsets, which also keeps
  // atan from dividing by zero.
  if (tip.x != other.x && tip.y != other.y) {
    const Real t = std::atan((tip.y - other.y) / (tip.x - other.x));
    p1 = {base.x + b * std::sin(t), base.y - b * std::cos(t)};
    p2 = {base.x - b * std::sin(t), base.y + b * std::cos(t)};
  } else if (tip.x != other.x) {
    p1 = {base.x, base.y - b};
    p2 = {base.x, base.y + b};
  } else {
    p1 = {base.x - b, base.y};
    p2 = {base.x + b, base.y};
  }
  // The head runs p1, tip, p2. A solid head is closed, filled in the frame colour with round joins
  // and stroked by b; an open one strokes just the two barbs.
  out.SetDash(line.frame.style, line.frame.width);
  out.WriteOp(Pt(p1), "m");
  out.WriteOp(Pt(tip), "l");
  out.WriteOp(Pt(p2), "l");
  if (line.arrow_solid) {
    out.WriteOp("1", "j");
    out.WriteOp(page.colors.PdfColor(line.frame.color), "rg");
    out.WriteOp("", "b");
  } else {
    out.WriteOp("", "S");
  }
}

// Frame colour, line width and fill colour, in that order (the colour cache sees them so).
struct Preamble {
  std::string fc, w, vc;
};

Preamble MakePreamble(const PageContext& page, const report::View& view) {
  Preamble p;
  p.fc = page.colors.PdfColor(view.frame.color);
  p.w = PdfNumber(kPointsPerPixel * view.frame.width);
  p.vc = page.colors.PdfColor(view.color);
  return p;
}

void RoundRectangle(const PageContext& page, const report::ShapeView& s) {
  const PageGeometry& g = page.geometry;
  auto& out = page.content;
  const Real l = s.abs_left, t = s.abs_top, r = l + Real(s.width), b = t + Real(s.height);
  // A curve of 0 gives a radius of 7.48; otherwise the radius is 3.74 per unit, so curve 2 also
  // gives 7.48.
  const Real radius = s.curve == 0 ? 7.48L : 3.74L * s.curve;
  // Each corner is a cubic whose control points sit half a radius from the corner along both
  // sides.
  const Real h = radius / 2;
  // Traces the bottom, right, top and left sides in turn, curving round each corner, and ends at
  // the starting point.
  out.PathMoveTo(g, l + radius, b);
  out.PathLineTo(g, r - radius, b);
  out.PathCurveTo(g, r - h, b, r, b - h, r, b - radius);
  out.PathLineTo(g, r, t + radius);
  out.PathCurveTo(g, r, t + h, r - h, t, r - radius, t);
  out.PathLineTo(g, l + radius, t);
  out.PathCurveTo(g, l + h, t, l, t + h, l, t + radius);
  out.PathLineTo(g, l, b - radius);
  out.PathCurveTo(g, l, b - h, l + h, b, l + radius, b);
}

void Ellipse(const PageContext& page, const report::ShapeView& s) {
  const PageGeometry& g = page.geometry;
  auto& out = page.content;
  // k1 and k2 are 1 plus and minus 0.5522847498, the usual control distance for drawing a quarter
  // ellipse as one cubic.
  constexpr Real k1 = 1.5522847498L, k2 = 0.4477152502L;
  const Real l = s.abs_left, t = s.abs_top;
  const Real hw = Real(s.width) / 2, hh = Real(s.height) / 2;
  // Four quarter arcs starting at the right extreme and passing through the bottom, left and top
  // back to the start.
  out.PathMoveTo(g, l + 2 * hw, t + hh);
  out.PathCurveTo(g, l + 2 * hw, t + k1 * hh, l + k1 * hw, t + 2 * hh, l + hw, t + 2 * hh);
  out.PathCurveTo(g, l + k2 * hw, t + 2 * hh, l, t + k1 * hh, l, t + hh);
  out.PathCurveTo(g, l, t + k2 * hh, l + k2 * hw, t, l + hw, t);
  out.PathCurveTo(g, l + k1 * hw, t, l + 2 * hw, t + k2 * hh, l + 2 * hw, t + hh);
}

}  // namespace

// The stroked line runs from box corner (xl, yt) to (xr, yb). Arrow heads use the same ends
// recomputed as numbers: the tip is the end the arrow sits at, and the other end gives its
// direction.
void DrawLineView(const PageContext& page, const report::LineView& line, const BoxTexts& box) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  // Colour and width are set once here; ArrowHead sets the dash again but inherits this stroke
  // colour and width.
  out.SetDash(line.frame.style, line.frame.width);
  out.WriteOp(page.colors.PdfColor(line.frame.color), "RG");
  out.WriteOp(PdfNumber(kPointsPerPixel * line.frame.width), "w");
  StrokeSegment(out, box.xl + " " + box.yt, box.xr + " " + box.yb);
  const PointPt start{g.PdfX(line.abs_left), g.PdfY(line.abs_top)};
  const PointPt end{g.PdfX(Real(line.abs_left) + Real(line.width)), g.PdfY(Real(line.abs_top) + Real(line.height))};
  if (line.arrow_start) ArrowHead(page, line, start, end);
  if (line.arrow_end) ArrowHead(page, line, end, start);
}

void DrawShapeView(const PageContext& page, const report::ShapeView& shape, const BoxTexts& box) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  out.SetDash(shape.frame.style, shape.frame.width);
  // A clear shape only strokes its outline; a coloured one is filled and stroked.
  const char* paint = shape.color == kClNone ? "S" : "B";
  const Real l = shape.abs_left, t = shape.abs_top, w = shape.width, h = shape.height;
  const Real r = l + w, b = t + h;
  using report::ShapeKind;
  switch (shape.shape) {
    case ShapeKind::kRectangle: {
      const Preamble p = MakePreamble(page, shape);
      out.WriteOp(p.fc, "RG");
      out.WriteOp(p.w, "w");
      out.WriteOp(p.vc, "rg");
      // The corner and the size stand on lines of their own.
      out.WriteOp(box.xl + " " + box.yb + " ", "");
      out.WriteOp(box.bw + " " + box.bh, "re");
      out.WriteOp("", paint);
      break;
    }
    case ShapeKind::kRoundRectangle: {
      const Preamble p = MakePreamble(page, shape);
      out.WriteOp(p.fc, "RG");
      out.WriteOp(p.w, "w");
      out.WriteOp(p.vc, "rg");
      RoundRectangle(page, shape);
      out.WriteOp("", paint);
      break;
    }
    // Ellipse, triangle and diamond share the preamble and differ only in the path. Triangle and
    // diamond end with a line back to the top middle rather than a close operator.
    case ShapeKind::kEllipse:
    case ShapeKind::kTriangle:
    case ShapeKind::kDiamond: {
      const Preamble p = MakePreamble(page, shape);
      out.WriteOp(p.fc, "RG");
      out.WriteOp(p.w, "w");
      out.WriteOp(p.vc, "rg");
      if (shape.shape == ShapeKind::kEllipse) {
        Ellipse(page, shape);
      } else if (shape.shape == ShapeKind::kTriangle) {
        out.AppendOp(g.PdfPoint(l + w / 2, t), "m");
        out.AppendOp(g.PdfPoint(r, b), "l");
        out.AppendOp(g.PdfPoint(l, b), "l");
        out.WriteOp(g.PdfPoint(l + w / 2, t), "l");
      } else {
        out.AppendOp(g.PdfPoint(l + w / 2, t), "m");
        out.AppendOp(g.PdfPoint(r, t + h / 2), "l");
        out.AppendOp(g.PdfPoint(l + w / 2, b), "l");
        out.AppendOp(g.PdfPoint(l, t + h / 2), "l");
        out.WriteOp(g.PdfPoint(l + w / 2, t), "l");
      }
      out.WriteOp("", paint);
      break;
    }
    case ShapeKind::kDiagonal1:
    case ShapeKind::kDiagonal2: {
      // Diagonal1 rises from bottom-left to top-right and Diagonal2 falls from top-left to
      // bottom-right; neither sets a fill colour.
      const bool rising = shape.shape == ShapeKind::kDiagonal1;
      out.WriteOp(page.colors.PdfColor(shape.frame.color), "RG");
      out.WriteOp(PdfNumber(kPointsPerPixel * shape.frame.width), "w");
      StrokeSegment(out, box.xl + " " + (rising ? box.yb : box.yt), box.xr + " " + (rising ? box.yt : box.yb));
      break;
    }
  }
}

// A three-point tick and, when the frame covers all sides, a box whose bottom is raised by 3 are
// built as subpaths and painted together by the final operator.
void DrawCheckMark(const PageContext& page, const report::CheckBoxView& check) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  const Real l = check.abs_left, t = check.abs_top, w = check.width, h = check.height;
  const Real r = l + w, b = t + h;
  // The dash pattern is sized for the doubled width the tick is stroked at.
  out.SetDash(report::FrameStyle::kSolid, 2 * Real(check.frame.width));
  const std::string fc = page.colors.PdfColor(check.frame.color);
  const std::string width = PdfNumber(kPointsPerPixel * check.frame.width * 2);
  const std::string vc = page.colors.PdfColor(check.color);
  out.WriteOp(fc, "RG");
  out.WriteOp(width, "w");
  out.WriteOp(vc, "rg");
  out.AppendOp(g.PdfPoint(l + w / 8, t + h / 2), "m");
  out.AppendOp(g.PdfPoint(l + w / 3, b - h / 4), "l");
  out.AppendOp(g.PdfPoint(r - w / 4, t + h / 7), "l");
  out.EndLine();
  if (check.frame.typ == report::kFtAll) {
    out.AppendOp(g.PdfPoint(l, t), "m");
    out.AppendOp(g.PdfPoint(r, t), "l");
    out.AppendOp(g.PdfPoint(r, b - 3), "l");
    out.AppendOp(g.PdfPoint(l, b - 3), "l");
    out.WriteOp(g.PdfPoint(l, t), "l");
  }
  out.WriteOp("", check.color == kClNone ? "S" : "B");
}

void PageFill(const PageContext& page, const report::ReportPage& report_page) {
  // Margins are in millimetres: on a 595.28-point-wide page, a 10 mm right margin puts the right
  // edge at about 595.28 − 28.35 = 566.93.
  constexpr Real kPointsPerMm = 2.8346456692913384L;
  const PageGeometry& g = page.geometry;
  const std::string pc = PdfPageColor(report_page.color);
  const std::string left = PdfNumber(Real(report_page.left_margin) * kPointsPerMm);
  const std::string bottom = PdfNumber(Real(report_page.bottom_margin) * kPointsPerMm);
  // Right and top count back from the far page edges, because PDF's origin is the bottom-left
  // corner.
  const std::string right = PdfNumber(g.width - Real(report_page.right_margin) * kPointsPerMm);
  const std::string top = PdfNumber(g.height - Real(report_page.top_margin) * kPointsPerMm);
  ContentStream& out = page.content;
  // A zero width draws the thinnest line the device can, so the outline barely grows the filled
  // area.
  out.WriteOp(PdfNumber(0), "w");
  out.WriteOp(pc, "RG");
  out.WriteOp(pc, "rg");
  out.WriteOp(left + " " + bottom, "m");
  out.WriteOp(right + " " + bottom, "l");
  out.WriteOp(right + " " + top, "l");
  out.WriteOp(left + " " + top, "l");
  out.WriteOp("", "B");
}

void DrawFrameLines(const PageContext& page, const report::View& view, const BoxTexts& box) {
  const auto& frame = view.frame;
  // No selected sides, or a clear frame colour, draws nothing, even where single sides have
  // colours of their own.
  if (frame.typ == 0 || frame.color == kClNone) return;
  ContentStream& out = page.content;
  out.WriteOp(page.colors.PdfColor(frame.color), "RG");
  struct Side {
    unsigned bit;
    const report::FrameLine& line;
    std::string from, to;
  };
  const Side sides[] = {
      {report::kFtTop, frame.top_line, box.xl + " " + box.yt, box.xr + " " + box.yt},
      {report::kFtRight, frame.right_line, box.xr + " " + box.yt, box.xr + " " + box.yb},
      {report::kFtBottom, frame.bottom_line, box.xl + " " + box.yb, box.xr + " " + box.yb},
      {report::kFtLeft, frame.left_line, box.xl + " " + box.yt, box.xl + " " + box.yb},
  };
  for (const auto& side : sides) {
    // frame.typ is a bit set, so kFtTop | kFtBottom draws only the two horizontal sides. Each
    // drawn side overrides the frame colour with its own.
    if (!(frame.typ & side.bit)) continue;
    out.WriteOp(page.colors.PdfColor(side.line.color), "RG");
    out.SetDash(side.line.style, side.line.width);
    out.WriteOp(PdfNumber(kPointsPerPixel * side.line.width), "w");
    StrokeSegment(out, side.from, side.to);
  }
}

}  // namespace kx::pdf

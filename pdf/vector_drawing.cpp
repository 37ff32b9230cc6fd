#include "pdf/vector_drawing.h"

#include <cmath>

namespace kx::pdf {

namespace {

using report::kClNone;

struct PointPt {
  Real x, y;
};

std::string Pt(PointPt p) { return PdfNumber(p.x) + " " + PdfNumber(p.y); }

// The point of the line at the arrow's length from the tip, towards the other end.
PointPt ArrowBase(PointPt tip, PointPt other, Real a) {
  if (tip.x != other.x) {
    const Real m = (tip.y - other.y) / (tip.x - other.x);
    const Real c = (tip.x * other.y - other.x * tip.y) / (tip.x - other.x);
    const Real aa = m * m + 1;
    const Real bq = 2 * (m * (c - tip.y) - tip.x);
    const Real cq = tip.x * tip.x + (c - tip.y) * (c - tip.y) - a * a;
    const Real dq = bq * bq - 4 * aa * cq;
    Real x = (std::sqrt(dq) - bq) / (2 * aa);
    if ((x > other.x && x > tip.x) || (x < other.x && x < tip.x)) x = (-std::sqrt(dq) - bq) / (2 * aa);
    return {x, m * x + c};
  }
  Real y = tip.y - a;
  if ((y > other.y && y > tip.y) || (y < other.y && y < tip.y)) y = tip.y + a;
  return {tip.x, y};
}

void ArrowHead(const PageContext& page, const report::LineView& line, PointPt tip, PointPt other) {
  auto& out = page.content;
  const Real a = Real(0.75) * line.arrow_length;
  const Real b = Real(0.75) * line.arrow_width;
  const PointPt base = ArrowBase(tip, other, a);
  PointPt p1, p2;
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
  out.WriteLine(PdfDash(line.frame.style, line.frame.width));
  out.WriteLine(Pt(p1) + " m\r\n" + Pt(tip) + " l\r\n" + Pt(p2) + " l");
  if (line.arrow_solid) {
    out.WriteLine("1 j\r\n" + page.colors.PdfColor(line.frame.color) + " rg\r\nb");
  } else {
    out.WriteLine("S");
  }
}

// Frame colour, line width and fill colour, in that order (the colour cache sees them so).
struct Preamble {
  std::string fc, w, vc;
};

Preamble MakePreamble(const PageContext& page, const report::View& view) {
  Preamble p;
  p.fc = page.colors.PdfColor(view.frame.color);
  p.w = PdfNumber(Real(0.75) * view.frame.width);
  p.vc = page.colors.PdfColor(view.color);
  return p;
}

void RoundRectangle(const PageContext& page, const report::ShapeView& s) {
  const PageGeometry& g = page.geometry;
  auto& out = page.content;
  const Real l = s.abs_left, t = s.abs_top, r = l + Real(s.width), b = t + Real(s.height);
  const Real radius = s.curve == 0 ? 7.48L : 3.74L * s.curve;
  const Real h = radius / 2;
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
  constexpr Real k1 = 1.5522847498L, k2 = 0.4477152502L;
  const Real l = s.abs_left, t = s.abs_top;
  const Real hw = Real(s.width) / 2, hh = Real(s.height) / 2;
  auto p = [&](Real x, Real y) { return g.PdfPoint(x, y); };
  out.WriteLine(p(l + 2 * hw, t + hh) + " m");
  out.WriteLine(p(l + 2 * hw, t + k1 * hh) + " " + p(l + k1 * hw, t + 2 * hh) + " " + p(l + hw, t + 2 * hh) + " c");
  out.WriteLine(p(l + k2 * hw, t + 2 * hh) + " " + p(l, t + k1 * hh) + " " + p(l, t + hh) + " c");
  out.WriteLine(p(l, t + k2 * hh) + " " + p(l + k2 * hw, t) + " " + p(l + hw, t) + " c");
  out.WriteLine(p(l + k1 * hw, t) + " " + p(l + 2 * hw, t + k2 * hh) + " " + p(l + 2 * hw, t + hh) + " c");
}

}  // namespace

void DrawLineView(const PageContext& page, const report::LineView& line, const BoxTexts& box) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  out.WriteLine(PdfDash(line.frame.style, line.frame.width));
  out.Write(page.colors.PdfColor(line.frame.color) + " RG\r\n" + PdfNumber(Real(0.75) * line.frame.width) + " w\r\n" +
            box.xl + " " + box.yt + " m\r\n" + box.xr + " " + box.yb + " l\r\nS\r\n");
  const PointPt start{g.PdfX(line.abs_left), g.PdfY(line.abs_top)};
  const PointPt end{g.PdfX(Real(line.abs_left) + Real(line.width)), g.PdfY(Real(line.abs_top) + Real(line.height))};
  if (line.arrow_start) ArrowHead(page, line, start, end);
  if (line.arrow_end) ArrowHead(page, line, end, start);
}

void DrawShapeView(const PageContext& page, const report::ShapeView& shape, const BoxTexts& box) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  out.WriteLine(PdfDash(shape.frame.style, shape.frame.width));
  const char* paint = shape.color == kClNone ? "S\r\n" : "B\r\n";
  const Real l = shape.abs_left, t = shape.abs_top, w = shape.width, h = shape.height;
  const Real r = l + w, b = t + h;
  using report::ShapeKind;
  switch (shape.shape) {
    case ShapeKind::kRectangle: {
      const Preamble p = MakePreamble(page, shape);
      out.Write(p.fc + " RG\r\n" + p.w + " w\r\n" + p.vc + " rg\r\n" + box.xl + " " + box.yb + " \r\n" + box.bw + " " +
                box.bh + " re\r\n" + paint);
      break;
    }
    case ShapeKind::kRoundRectangle: {
      const Preamble p = MakePreamble(page, shape);
      out.WriteOp(p.fc, "RG");
      out.WriteOp(p.w, "w");
      out.WriteOp(p.vc, "rg");
      RoundRectangle(page, shape);
      out.WriteOp("", shape.color == kClNone ? "S" : "B");
      break;
    }
    case ShapeKind::kEllipse:
    case ShapeKind::kTriangle:
    case ShapeKind::kDiamond: {
      const Preamble p = MakePreamble(page, shape);
      out.WriteLine(p.fc + " RG\r\n" + p.w + " w\r\n" + p.vc + " rg");
      if (shape.shape == ShapeKind::kEllipse) {
        Ellipse(page, shape);
      } else if (shape.shape == ShapeKind::kTriangle) {
        out.WriteLine(g.PdfPoint(l + w / 2, t) + " m " + g.PdfPoint(r, b) + " l " + g.PdfPoint(l, b) + " l " +
                      g.PdfPoint(l + w / 2, t) + " l");
      } else {
        out.WriteLine(g.PdfPoint(l + w / 2, t) + " m " + g.PdfPoint(r, t + h / 2) + " l " + g.PdfPoint(l + w / 2, b) +
                      " l " + g.PdfPoint(l, t + h / 2) + " l " + g.PdfPoint(l + w / 2, t) + " l");
      }
      out.Write(paint);
      break;
    }
    case ShapeKind::kDiagonal1:
    case ShapeKind::kDiagonal2: {
      const bool rising = shape.shape == ShapeKind::kDiagonal1;
      out.Write(page.colors.PdfColor(shape.frame.color) + " RG\r\n" + PdfNumber(Real(0.75) * shape.frame.width) +
                " w\r\n" + box.xl + " " + (rising ? box.yb : box.yt) + " m\r\n" + box.xr + " " +
                (rising ? box.yt : box.yb) + " l\r\nS\r\n");
      break;
    }
  }
}

void DrawCheckMark(const PageContext& page, const report::CheckBoxView& check) {
  auto& out = page.content;
  const PageGeometry& g = page.geometry;
  const Real l = check.abs_left, t = check.abs_top, w = check.width, h = check.height;
  const Real r = l + w, b = t + h;
  out.WriteLine(PdfDash(report::FrameStyle::kSolid, 2 * Real(check.frame.width)));
  const std::string fc = page.colors.PdfColor(check.frame.color);
  const std::string width = PdfNumber(Real(0.75) * check.frame.width * 2);
  const std::string vc = page.colors.PdfColor(check.color);
  out.WriteLine(fc + " RG\r\n" + width + " w\r\n" + vc + " rg");
  out.WriteLine(g.PdfPoint(l + w / 8, t + h / 2) + " m " + g.PdfPoint(l + w / 3, b - h / 4) + " l " +
                g.PdfPoint(r - w / 4, t + h / 7) + " l ");
  if (check.frame.typ == report::kFtAll) {
    out.WriteLine(g.PdfPoint(l, t) + " m " + g.PdfPoint(r, t) + " l " + g.PdfPoint(r, b - 3) + " l " +
                  g.PdfPoint(l, b - 3) + " l " + g.PdfPoint(l, t) + " l");
  }
  out.Write(check.color == kClNone ? "S\r\n" : "B\r\n");
}

void PageFill(const PageContext& page, const report::ReportPage& report_page) {
  constexpr Real kPointsPerMm = 2.8346456692913384L;
  const PageGeometry& g = page.geometry;
  const std::string pc = PdfPageColor(report_page.color);
  const std::string left = PdfNumber(Real(report_page.left_margin) * kPointsPerMm);
  const std::string bottom = PdfNumber(Real(report_page.bottom_margin) * kPointsPerMm);
  const std::string right = PdfNumber(g.width - Real(report_page.right_margin) * kPointsPerMm);
  const std::string top = PdfNumber(g.height - Real(report_page.top_margin) * kPointsPerMm);
  page.content.Write(PdfNumber(0) + " w\r\n" + pc + " RG\r\n" + pc + " rg\r\n" + left + " " + bottom + " m\r\n" +
                     right + " " + bottom + " l\r\n" + right + " " + top + " l\r\n" + left + " " + top + " l\r\nB\r\n");
}

void DrawFrameLines(const PageContext& page, const report::View& view, const BoxTexts& box) {
  const auto& frame = view.frame;
  if (frame.typ == 0 || frame.color == kClNone) return;
  page.content.Write(page.colors.PdfColor(frame.color) + " RG\r\n");
  struct Side {
    unsigned bit;
    const report::FrameLine& line;
    std::string path;
  };
  const Side sides[] = {
      {report::kFtTop, frame.top_line, box.xl + " " + box.yt + " m\r\n" + box.xr + " " + box.yt + " l\r\nS\r\n"},
      {report::kFtRight, frame.right_line, box.xr + " " + box.yt + " m\r\n" + box.xr + " " + box.yb + " l\r\nS\r\n"},
      {report::kFtBottom, frame.bottom_line, box.xl + " " + box.yb + " m\r\n" + box.xr + " " + box.yb + " l\r\nS\r\n"},
      {report::kFtLeft, frame.left_line, box.xl + " " + box.yt + " m\r\n" + box.xl + " " + box.yb + " l\r\nS\r\n"},
  };
  for (const auto& side : sides) {
    if (!(frame.typ & side.bit)) continue;
    page.content.Write(page.colors.PdfColor(side.line.color) + " RG\r\n");
    page.content.WriteLine(PdfDash(side.line.style, side.line.width));
    page.content.Write(PdfNumber(Real(0.75) * side.line.width) + " w\r\n");
    page.content.Write(side.path);
  }
}

}  // namespace kx::pdf

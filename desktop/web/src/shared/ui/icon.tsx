import type { SVGProps } from "react";
import { ICONS, type IconName, type Shape } from "./icon-shapes";

export const ICON_DEFAULT_SIZE_PX = 16;
export const ICON_DEFAULT_STROKE = 1.6;

interface IconProps extends Omit<SVGProps<SVGSVGElement>, "name"> {
  name: IconName;
  size?: number;
  strokeWidth?: number;
  // With a label the icon is an image; without one it is hidden from screen readers.
  label?: string;
}

export function Icon({ name, size = ICON_DEFAULT_SIZE_PX, strokeWidth = ICON_DEFAULT_STROKE, label, ...rest }: IconProps) {
  const named = label ? { role: "img", "aria-label": label } : { "aria-hidden": true as const, focusable: "false" as const };
  return (
    <svg
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      data-icon={name}
      {...named}
      {...rest}
    >
      {(ICONS[name] as Shape[]).map((shape, index) => (
        <IconShape key={index} shape={shape} />
      ))}
    </svg>
  );
}

function IconShape({ shape }: { shape: Shape }) {
  const fill = shape.filled ? { fill: "currentColor" } : {};
  if ("circle" in shape) {
    const [cx, cy, r] = shape.circle;
    return <circle cx={cx} cy={cy} r={r} {...fill} />;
  }
  if ("rect" in shape) {
    const [x, y, width, height, corner] = shape.rect;
    return <rect x={x} y={y} width={width} height={height} rx={corner} {...fill} />;
  }
  return <path d={shape.path} {...fill} {...(shape.knockout ? { stroke: "var(--tv-knockout, white)" } : {})} />;
}

import "katex/dist/katex.min.css";
import "./answer-markdown.css";
import katex from "katex";
import { memo, useLayoutEffect, useMemo, useRef, type ComponentPropsWithoutRef, type ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { markdownBlocks } from "./markdown-blocks";
import { MATH_HOLDER, rehypeMathHolders } from "./math-holders";
import { rehypeRestoreHeldMarks } from "./rehype-held-marks";
import { rehypeWordFade } from "./word-fade";

// Markdown with TeX math for the chat's answers. Loaded on its own, only when an answer first shows.

export interface AnswerMarkdownProps {
  markdown: string;
  onOpenLink(url: string): void;
  // Words from this offset of `markdown` on fade in; null: none do.
  fadeFrom?: number | null;
}

const isWebLink = (href: string | undefined): href is string => href !== undefined && /^https?:\/\/\S+$/i.test(href);

// A single tilde is text: strikethrough takes two.
const REMARK = [[remarkGfm, { singleTilde: false }], [remarkMath, { singleDollarTextMath: false }]] as const;

// KaTeX builds its nodes with the DOM and sets their styles through the style object, which the policy allows.
function Tex({ tex, display }: { tex: string; display: boolean }) {
  const holder = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (holder.current) katex.render(tex, holder.current, { displayMode: display, throwOnError: false, strict: "ignore", output: "htmlAndMathml" });
  }, [tex, display]);
  return display ? <div ref={(node) => void (holder.current = node)} className="md-math-display" /> : <span ref={(node) => void (holder.current = node)} />;
}

type Holder = { className?: string; "data-tex"?: string; "data-display"?: string; children?: ReactNode };
const isHolder = (props: Holder) => props.className === MATH_HOLDER && typeof props["data-tex"] === "string";

function blockComponents(onOpenLink: (url: string) => void): Components {
  return {
    a: ({ href, children }: ComponentPropsWithoutRef<"a">) =>
      isWebLink(href) ? (
        <button type="button" className="md-link" title={href} onClick={() => onOpenLink(href)}>
          {children}
        </button>
      ) : (
        <>{children as ReactNode}</>
      ),
    img: () => null,
    table: ({ children }: ComponentPropsWithoutRef<"table">) => (
      <div className="md-table">
        <table>{children}</table>
      </div>
    ),
    span: (props: Holder) => (isHolder(props) ? <Tex tex={props["data-tex"]!} display={false} /> : <span className={props.className}>{props.children}</span>),
    div: (props: Holder) => (isHolder(props) ? <Tex tex={props["data-tex"]!} display /> : <div className={props.className}>{props.children}</div>),
  };
}

// One block of the answer; a block whose text and fade are unchanged is not parsed again.
const Block = memo(function Block({ text, fadeFrom, components }: { text: string; fadeFrom: number | null; components: Components }) {
  return (
    <ReactMarkdown
      remarkPlugins={REMARK as never}
      rehypePlugins={fadeFrom === null ? [rehypeRestoreHeldMarks, rehypeMathHolders] : [rehypeRestoreHeldMarks, rehypeMathHolders, [rehypeWordFade, { from: fadeFrom }]]}
      components={components}
      skipHtml
      // Addresses stay as they are; only web links become buttons, the rest show their text.
      urlTransform={(url) => url}
    >
      {text}
    </ReactMarkdown>
  );
});

// While an answer streams, only its last blocks change, so each frame parses only those.
export default function AnswerMarkdown({ markdown, onOpenLink, fadeFrom = null }: AnswerMarkdownProps) {
  // Unchanged blocks are rendered again only when the link opener changes: callers keep it the same function.
  const components = useMemo(() => blockComponents(onOpenLink), [onOpenLink]);
  const blocks = markdownBlocks(markdown);
  return (
    <div className="md-answer">
      {blocks.map((block, index) => {
        const from = fadeFrom === null || fadeFrom >= block.offset + block.text.length ? null : Math.max(0, fadeFrom - block.offset);
        return <Block key={index} text={block.text} fadeFrom={from} components={components} />;
      })}
    </div>
  );
}

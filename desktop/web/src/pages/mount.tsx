import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/app.css";

export function mount(root: ReactNode) {
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no root element");
  createRoot(element).render(<StrictMode>{root}</StrictMode>);
}

// Lecture review and the ask chat, with the Your AI landing inside it.
export { default } from "../../review/review-screen";
export type { ReviewScreenProps } from "../../review/review-screen";

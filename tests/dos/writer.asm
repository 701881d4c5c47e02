; An MZ .EXE that writes "EXE ran" to EXEFILE.TXT in its working directory
; and ends with return code 3.
        bits 16
        org 0
header:
        db 'MZ'
        dw (file_end - header) % 512    ; bytes in the last page
        dw (file_end - header + 511) / 512  ; pages
        dw 0                    ; relocations
        dw (code - header) / 16 ; header paragraphs
        dw 1000h                ; minimum extra paragraphs: room for the stack
        dw 0FFFFh               ; maximum extra paragraphs
        dw 0                    ; SS, relative to the image
        dw 0FFFEh               ; SP
        dw 0                    ; checksum
        dw 0                    ; IP
        dw 0                    ; CS, relative to the image
        dw 1Ch                  ; relocation table
        dw 0                    ; overlay
        align 16, db 0
code:                           ; CS:0 is here: data offsets are from `code`
        push cs
        pop ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, file_name - code
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h
        mov cx, text_end - text
        mov dx, text - code
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C03h
        int 21h
.failed:
        mov ax, 4C01h
        int 21h
file_name db 'EXEFILE.TXT', 0
text    db 'EXE ran'
text_end:
file_end:
